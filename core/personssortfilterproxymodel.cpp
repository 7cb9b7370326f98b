/*
 * Narrows a people model to the rows whose contact carries at least one of a set of property keys,
 * on top of the base proxy's own filter. The keys are the only state; replacing them invalidates
 * the proxy, and the base class then asks filterAcceptsRow() about the source rows again.
 */
#include "personssortfilterproxymodel.h"

#include <LumoPeopleBackend/abstractcontact.h>
#include "personsmodel.h"

using namespace Orvel;

class Orvel::PersonsSortFilterProxyModelPrivate
{
public:
    PersonsSortFilterProxyModelPrivate() = default;
    Q_DISABLE_COPY(PersonsSortFilterProxyModelPrivate)

    QStringList requiredProperties;
};

PersonsSortFilterProxyModel::PersonsSortFilterProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
    , d(new PersonsSortFilterProxyModelPrivate)
{
}

PersonsSortFilterProxyModel::~PersonsSortFilterProxyModel() = default;

QStringList PersonsSortFilterProxyModel::requiredProperties() const
{
    return d->requiredProperties;
}

void PersonsSortFilterProxyModel::setRequiredProperties(const QStringList &properties)
{
    d->requiredProperties = properties;
    invalidate();
}

void PersonsSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    QSortFilterProxyModel::sort(column, order);
}

bool PersonsSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Both filters must accept a row: the base class's pattern filter first, then the required
    // keys.
    if (!QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent)) {
        return false;
    }
    if (d->requiredProperties.isEmpty()) {
        return true;
    }
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const AbstractContact::Ptr contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    // A row whose data holds no contact object cannot meet any requirement, so it is hidden.
    if (!contact) {
        return false;
    }
    for (const QString &key : qAsConst(d->requiredProperties)) {
        // One key is enough: with "a" and "b" required, a contact that has just "b" passes. An
        // empty but non-null string counts as present.
        if (!contact->customProperty(key).isNull()) {
            return true;
        }
    }
    return false;
}
