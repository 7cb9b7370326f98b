#ifndef LUMOPEOPLE_QUICK_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_QUICK_PERSONSEARCHMODEL_H

#include "personsearch.h"
#include "preparedpersons.h"

#include <LumoPeople/personsmodel.h>

#include <QSortFilterProxyModel>

/**
 * The persons of the list as the user searches them, in the order of its source (a
 * PersonsSortFilterProxyModel sorted by name): a person is shown when PersonSearch's
 * rule, the one the widgets browser searches by too, finds it for the search text.
 *
 * The model does not sort, so a new search only filters the rows anew, in one pass; a
 * sorting proxy would remove and insert each run of rows, a pass over all its rows per run.
 *
 * Each row also tells whether the person has a photo ("hasPhoto"), so that the list
 * asks the avatar provider only for photos that exist.
 */
class PersonSearchModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /** The number of persons shown, as soon as it changes; a view counts its rows only when it lays them out. */
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        HasPhotoRole = Orvel::PersonsModel::UserRole, ///< "hasPhoto": whether the person has a picture
    };

    explicit PersonSearchModel(QObject *parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString &text);
    int count() const;

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void searchTextChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    /** The search text as set, blanks and all, for the field that binds to it. */
    QString m_searchText;
    PersonSearch m_search;
    // What the persons are searched by, made once each.
    mutable PreparedPersons m_prepared;
};

#endif
