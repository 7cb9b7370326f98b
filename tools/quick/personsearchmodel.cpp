// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearchmodel.h"

#include <LumoPeopleBackend/abstractcontact.h>

using Orvel::AbstractContact;

namespace
{
// Adds two roles to the searched persons and a count that QML can bind to. A new search text goes
// to the base class through searchFor(), and row changes in this model come back to QML as
// countChanged(). data() answers its own roles from the contact behind the row and leaves the rest
// to the base class.
const QByteArray s_hasPhotoRoleName = QByteArrayLiteral("hasPhoto");
const QByteArray s_secondLineRoleName = QByteArrayLiteral("secondLine");
}

PersonSearchModel::PersonSearchModel(QObject *parent)
    : PersonSearchProxyModel(parent)
{
    // These signals cover rows that come, go, reset or get laid out anew, so countChanged() may
    // also come with the number unchanged.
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
    // An equal text neither searches again nor emits, which ends the loop of a two-way binding.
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
    if (role != HasPhotoRole && role != SecondLineRole) {
        return PersonSearchProxyModel::data(index, role);
    }
    // Asked for by the rows on screen only: the cards of the others stay unread.
    const auto contact = index.data(Orvel::PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    // A row without a contact still gives a bool or a string, so QML never gets an undefined value
    // here.
    if (!contact) {
        return role == HasPhotoRole ? QVariant(false) : QVariant(QString());
    }
    if (role == HasPhotoRole) {
        return contact->customProperty(AbstractContact::PictureProperty).isValid();
    }
    const QString organization = contact->customProperty(AbstractContact::OrganizationProperty).toString();
    return organization.isEmpty() ? contact->customProperty(AbstractContact::EmailProperty).toString() : organization;
}

QHash<int, QByteArray> PersonSearchModel::roleNames() const
{
    // Starts from the inherited names, since this override replaces them and QML would otherwise
    // lose those roles.
    QHash<int, QByteArray> names = PersonSearchProxyModel::roleNames();
    names.insert(HasPhotoRole, s_hasPhotoRoleName);
    names.insert(SecondLineRole, s_secondLineRoleName);
    return names;
}
