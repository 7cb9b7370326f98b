#include "personsearchmodel.h"

#include <LumoPeopleBackend/abstractcontact.h>

using Orvel::AbstractContact;

namespace
{
const QByteArray s_hasPhotoRoleName = QByteArrayLiteral("hasPhoto");
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &PersonSearchModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &PersonSearchModel::countChanged);
}

QString PersonSearchModel::searchText() const
{
    return m_searchText;
}

void PersonSearchModel::setSearchText(const QString &text)
{
    if (text == m_searchText) {
        return;
    }
    m_searchText = text;
    if (m_search.setText(text)) {
        // All rows at once: filtering anew row by row costs a pass over the rows per change.
        invalidate();
    }
    Q_EMIT searchTextChanged();
}

int PersonSearchModel::count() const
{
    return rowCount();
}

void PersonSearchModel::setSourceModel(QAbstractItemModel *sourceModel)
{
    // First, so that a changed person is made anew before it is filtered anew.
    m_prepared.follow(sourceModel);
    QSortFilterProxyModel::setSourceModel(sourceModel);
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    if (role != HasPhotoRole) {
        return QSortFilterProxyModel::data(index, role);
    }
    const auto contact = index.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    return contact && contact->customProperty(AbstractContact::PictureProperty).isValid();
}

QHash<int, QByteArray> PersonSearchModel::roleNames() const
{
    QHash<int, QByteArray> names = QSortFilterProxyModel::roleNames();
    names.insert(HasPhotoRole, s_hasPhotoRoleName);
    return names;
}

bool PersonSearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // Persons are searched; the contacts of a person shown are shown with it.
    return sourceParent.isValid() || m_search.isEmpty() || m_search.finds(m_prepared.personOf(sourceModel()->index(sourceRow, 0, sourceParent)));
}
