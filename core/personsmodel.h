// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONSMODEL_H
#define ORVEL_PERSONSMODEL_H

#include <LumoPeople/lumopeople_export.h>

#include <QAbstractItemModel>

#include <memory>

namespace Orvel
{
class PersonsModelPrivate;

/**
 * Every person of all data sources, as a two-level model.
 *
 * Top-level rows are persons, in the order they appeared; the children of a person row
 * are its contacts. Rows follow the data sources and the merges and unmerges of the
 * person database live. The contacts the sources hold already are rows when the
 * constructor returns, and a contact a source adds is a row once the model has received
 * that signal. Only bursts are gathered: past the first few contacts added in one pass of
 * the event loop, the rest of that pass's additions appear together when it ends, as one
 * insertion per run of new rows. Every other change shows at once, after the contacts
 * added before it. modelInitialized() tells when every source has delivered its first
 * complete listing, with its rows in place. A long listing of contacts that a source
 * never announced, handed over at the end of its initial fetch, is taken in over a few
 * passes of the event loop and appears as one insertion just before that, its persons in
 * the order of their names; any other change first shows the whole listing.
 */
class LUMOPEOPLE_EXPORT PersonsModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(bool isInitialized READ isInitialized NOTIFY modelInitialized)
public:
    enum Role {
        FormattedNameRole = Qt::DisplayRole, ///< the display name
        PhotoRole = Qt::DecorationRole, ///< the photo, a QImage or QPixmap at most 512 pixels on a side, decoded once; the placeholder avatar when there is none
        PersonUriRole = Qt::UserRole, ///< the URI of the person, also on its contact rows
        PersonVCardRole, ///< the row's contact object (AbstractContact::Ptr); the person contact on person rows
        ContactsVCardRole, ///< every contact of the person (AbstractContact::List); empty on contact rows
        GroupsRole, ///< the groups of the row
        PhoneNumberRole, ///< the phone number
        PhotoImageProviderUri, ///< the avatar image URI for QML
        ContactUriRole, ///< the URI of the row's contact on contact rows; invalid on person rows, whose contacts are their children
        UserRole = Qt::UserRole + 0x1000 ///< the first role the model does not use
    };
    Q_ENUM(Role)

    explicit PersonsModel(QObject *parent = nullptr);
    ~PersonsModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    /** The index of the person row with URI @p personUri, or an invalid index. */
    QModelIndex indexForPersonUri(const QString &personUri) const;

    /** The value of @p role for person row @p row; invalid outside the person rows. */
    Q_INVOKABLE QVariant get(int row, int role);

    /** The property @p key of the row's contact object (the person contact on person rows). */
    QVariant contactCustomProperty(const QModelIndex &index, const QString &key) const;

    /** Whether every data source has finished its initial fetch. */
    bool isInitialized() const;

Q_SIGNALS:
    /**
     * Emitted once, when the last data source finished its initial fetch; false when any
     * failed, or when the stored persons could not be read (PersonManager::lastFailure()).
     */
    void modelInitialized(bool success);

private:
    friend class PersonsModelPrivate;
    std::unique_ptr<PersonsModelPrivate> const d;
};

}

#endif
