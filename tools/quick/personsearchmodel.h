// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_QUICK_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_QUICK_PERSONSEARCHMODEL_H

#include "personsearchproxymodel.h"

#include <LumoPeople/personsmodel.h>

/**
 * The persons of the list as the user searches them, in the order of its source (a
 * PersonsSortFilterProxyModel sorted by name), found by the rule the widgets browser
 * searches by too (see PersonSearchProxyModel).
 *
 * Each row also tells whether the person has a photo ("hasPhoto"), so that the list
 * asks the avatar provider only for photos that exist, and gives the line under the
 * name ("secondLine"): the organization, or else the e-mail address, which tells persons
 * of one name apart.
 */
class PersonSearchModel : public PersonSearchProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /** The number of persons shown, as soon as it changes; a view counts its rows only when it lays them out. */
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        HasPhotoRole = Orvel::PersonsModel::UserRole, ///< "hasPhoto": whether the person has a picture
        SecondLineRole, ///< "secondLine": the organization, or else the preferred e-mail address
    };

    explicit PersonSearchModel(QObject *parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString &text);
    int count() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();
    void countChanged();

private:
    /** The search text as set, blanks and all, for the field that binds to it. */
    QString m_searchText;
};

#endif
