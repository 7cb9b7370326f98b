// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef CARDDAVADDRESSBOOK_H
#define CARDDAVADDRESSBOOK_H

#include "carddavcache.h"
#include "carddavcardbatch.h"
#include "carddavclient.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class CardDavBookSync;

/**
 * One address book of an account: its contacts, as its cache holds them, kept up to date
 * with the server and changed on it.
 *
 * A sync asks for the changes since the stored sync token (sync-collection), or, when the
 * server offers no such report, lists every ETag and compares; a token the server no longer
 * knows starts over with a full listing. An answer truncated by the server (507) is followed
 * up with the token it gave; after MaxSyncRounds truncated answers the book is listed whole,
 * once, by its ETags. Changed cards are fetched in batches
 * (addressbook-multiget), each written to the cache before it is announced. Card hrefs that
 * point outside the book are ignored with a warning.
 *
 * While one answer is read and written to the cache on the sync's own worker thread, the
 * next batches are already on their way, so that the server never waits for us. The
 * worker ends with the book: no card is written once the book is gone.
 *
 * The book keeps the cached state and the edits; each sync is a CardDavBookSync of its own.
 */
class CardDavAddressBook : public QObject
{
    Q_OBJECT
public:
    struct Changes {
        int added = 0;
        int changed = 0;
        int removed = 0;
    };

    /** The book of @p account cached in @p cache; call load() or setLocation() next. */
    CardDavAddressBook(const QString &account, const CardDavCache &cache, QObject *parent = nullptr);
    ~CardDavAddressBook() override;

    /** Reads the cache; false when the book was never synchronised. */
    bool load();
    QUrl url() const;
    /** The book's URL and name as discovery found them. */
    void setLocation(const QUrl &url, const QString &displayName);
    /**
     * The connection of the book's requests; null when there is none. A sync under way
     * when the connection goes away ends with an error; one asked for during it runs
     * once a connection is set.
     */
    void setClient(CardDavClient *client);
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;

    /**
     * Brings the book up to date; synchronized() follows. The syncs asked for during one
     * are one sync, which starts when that one ends.
     */
    void synchronize();
    bool isSynchronizing() const;
    /**
     * Removes the book's cache and announces its contacts removed, as for a book gone from
     * the server; how many they were. A sync under way ends unannounced, taking no more answers.
     */
    int discard();

    /**
     * Sends a new card of @p properties, with the UID their "uid" gives or a new one; false
     * when it cannot be written or sent.
     */
    bool addContact(const QVariantMap &properties);
    bool deleteContact(const QString &uri);
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);
    bool hasContact(const QString &uri) const;

    static constexpr int BatchSize = 100;
    /** Batches asked for at once: one on its way while the last one's answer arrives. */
    static constexpr int MaxInFlight = 2;
    /** Truncated sync-collection answers taken in one sync before the book is listed whole. */
    static constexpr int MaxSyncRounds = 20;

Q_SIGNALS:
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A sync ended; @p error is empty on success. */
    void synchronized(const CardDavAddressBook::Changes &changes, const QString &error);
    /**
     * The server answered a change sent to it (a new, changed or deleted card); @p error,
     * empty when it took the change, says why not. A sync of the book follows.
     */
    void changeAnswered(const QString &error);

private:
    // A sync works on the cached state below, as the book's own helper.
    friend class CardDavBookSync;

    /** Whether the book has a connection to send edits on; false with a warning. */
    bool canSend() const;
    /** Sends an edit of @p what (a URI or href, for the messages) to the book. */
    void sendEdit(const QByteArray &method, const QUrl &url, const QByteArray &body, const CardDavClient::Headers &headers,
                  const QString &what);
    /** Keeps @p card and announces it; true when the book had it before, so that it changed. */
    bool install(const CardDavCardBatch::Card &card);
    /** Forgets the card of @p href and removes its file; true when a contact of it was announced removed. */
    bool remove(const QString &href);
    /** The cache entry of the card @p href, to be written: with the file it has, or a new name promised to it. */
    CardDavCache::Card entryToWrite(const QString &href);
    /** The sync under way ended with @p changes; @p error is empty on success. */
    void syncEnded(const Changes &changes, const QString &error);
    QString uriOf(const QString &href) const;
    bool put(const QString &href, const QByteArray &text, const QByteArray &condition, const QByteArray &value);
    void editAnswered(const CardDavResponse &response, const QString &what);
    static QString failure(const CardDavResponse &response);

    QString const m_account;
    CardDavCache const m_cache;
    CardDavCache::State m_state;
    QHash<QString, Orvel::AbstractContact::Ptr> m_contacts; ///< by href
    QHash<QString, QString> m_hrefs;                         ///< by URI
    QSet<QString> m_files;                                   ///< the cache's file names, taken or promised
    QPointer<CardDavClient> m_client;
    /** Whether the server has no report of changes (sync-collection): syncs compare every ETag. */
    bool m_noSyncReport = false;
    /** Whether a sync was asked for during the one under way; it waits for a connection if that one lost its own. */
    bool m_syncDue = false;
    /** The sync under way; null when there is none. Last, so that it ends first. */
    std::unique_ptr<CardDavBookSync> m_sync;
};

Q_DECLARE_METATYPE(CardDavAddressBook::Changes)

#endif
