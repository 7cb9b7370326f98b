// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVACCOUNTSOURCE_H
#define CARDDAVACCOUNTSOURCE_H

#include "carddavaccount.h"
#include "carddavaddressbook.h"
#include "carddavawaitedsyncs.h"
#include "carddavdiscovery.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QMap>
#include <QObject>
#include <QVector>

class CardDavClient;

/**
 * The contacts of one CardDAV account: its address books, read from the cache and kept in
 * sync with the server.
 *
 * A sync gets the password (running the account's password command), finds the address
 * books, drops the cache of those gone and brings each one up to date. A failure is logged
 * once per streak of failing syncs; the cache stays as it is.
 */
class CardDavAccountSource : public QObject
{
    Q_OBJECT
public:
    CardDavAccountSource(const CardDavAccount &account, const QString &cacheRoot, QObject *parent = nullptr);
    ~CardDavAccountSource() override;

    QString name() const;
    /** Reads the cached address books; false when the account never synchronised. */
    bool load();
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;
    bool isSynchronizing() const;
    /** Whether its contacts are known: read from the cache, or a sync ended (maybe failed). */
    bool isReady() const;

    /**
     * Synchronises every address book; synchronized() follows. The syncs asked for during
     * one are one sync, which starts when that one ends. Syncs that a book starts after
     * an edit are no part of an account sync.
     */
    void synchronize();

    /** Creates a contact in the first address book. */
    bool addContact(const QVariantMap &properties);
    bool deleteContact(const QString &uri);

    /** Seconds a password command may take. */
    static constexpr int PasswordTimeout = 30;

Q_SIGNALS:
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A sync ended: what it changed, and why it failed (empty on success). */
    void synchronized(const CardDavAddressBook::Changes &changes, const QString &error);
    /** A sync found the book at @p url gone, and removed its @p contacts (counted in the sync's changes too). */
    void addressBookRemoved(const QUrl &url, int contacts);
    /** The server answered a change of a card, see CardDavAddressBook::changeAnswered(). */
    void changeAnswered(const QString &error);

private:
    void connectWithPassword(const QString &password);
    void discovered(const QVector<CardDavDiscovery::AddressBook> &books, const QString &error);
    void bookSynchronized(CardDavAddressBook *book, const CardDavAddressBook::Changes &changes, const QString &error);
    CardDavAddressBook *addBook(const CardDavCache &cache);
    void finish(const QString &error);
    void readPassword();

    CardDavAccount const m_account;
    QString const m_cacheRoot;
    QVector<CardDavAddressBook *> m_books;
    CardDavClient *m_client = nullptr;
    bool m_running = false;
    bool m_again = false;
    bool m_failing = false;
    bool m_ready = false;
    CardDavAwaitedSyncs m_awaited; ///< the books' syncs of the account sync
    CardDavAddressBook::Changes m_changes;
    QString m_error;
};

#endif
