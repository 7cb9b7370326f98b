#include "personsearchmodel.h"

#include <LumoPeopleBackend/abstractcontact.h>

using Orvel::AbstractContact;

namespace
{
const QByteArray s_hasPhotoRoleName = QByteArrayLiteral("hasPhoto");
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : PersonSearchProxyModel(parent)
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
    searchFor(text);
    Q_EMIT searchTextChanged();
}

int PersonSearchModel::count() const
{
    return rowCount();
}

QVariant PersonSearchModel::data(const QModelIndex &index, int role) const
{
    if (role != HasPhotoRole) {
        return PersonSearchProxyModel::data(index, role);
    }
    const auto contact = index.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    return contact && contact->customProperty(AbstractContact::PictureProperty).isValid();
}

QHash<int, QByteArray> PersonSearchModel::roleNames() const
{
    QHash<int, QByteArray> names = PersonSearchProxyModel::roleNames();
    names.insert(HasPhotoRole, s_hasPhotoRoleName);
    return names;
}
