#ifndef LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H
#define LUMOPEOPLE_BROWSER_PERSONSEARCHMODEL_H

#include "personsearch.h"
#include "preparedpersons.h"

#include <LumoPeople/personssortfilterproxymodel.h>

#include <QSize>

/**
 * The persons of a PersonsModel in the order of their names, letter case aside, showing
 * only those that a search text finds.
 *
 * Which persons a text finds is PersonSearch's rule, the one the QML browser searches by
 * too; the contacts of a shown person are all shown. Photos come as icons of the avatar
 * size.
 */
class PersonSearchModel : public Orvel::PersonsSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit PersonSearchModel(QObject *parent = nullptr);
    ~PersonSearchModel() override;

    QString searchText() const;

    /** Scales photos to fit @p size, the icon size of the view; 32 × 32 unless changed. */
    void setAvatarSize(const QSize &size);

    void setSourceModel(QAbstractItemModel *sourceModel) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public Q_SLOTS:
    /** Shows the persons that @p text finds; surrounding blanks do not count, an empty text shows everyone. */
    void setSearchText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QSize m_avatarSize{32, 32};
    PersonSearch m_search;
    // What the persons are searched by, made once each.
    mutable PreparedPersons m_prepared;
};

#endif
