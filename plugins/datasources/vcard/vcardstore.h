#ifndef VCARDSTORE_H
#define VCARDSTORE_H

#include "vcardfolders.h"
#include "vcardsnapshot.h"

#include "format/vcard.h"

#include <abstractcontact.h>

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVector>

/**
 * The contacts of the vCard data source, read from the configured folders and kept
 * up to date.
 *
 * The first listing is read on the event loop pass after start(), or at once when a
 * change is asked for before. Afterwards, unless watching is off, a watcher on the folders
 * triggers rescans; a burst of changes costs one rescan, which compares every
 * changed file's cards with what was read before and announces the differences. The
 * store's own changes are written atomically, only into files inside the folders, and
 * announced as soon as they are written. VCardNaming tells which card has which URI.
 */
class VCardFolderWatcher;

class VCardStore : public QObject
{
    Q_OBJECT
public:
    enum class Watching { On, Off };

    VCardStore(const VCardFolders &folders, Watching watching, QObject *parent = nullptr);
    ~VCardStore() override;

    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;

    /**
     * Writes a new vCard 4.0 file, readable by its owner only, into the first folder: into
     * its collection named by the property CollectionProperty, else into its first
     * collection by name, and only when it has none into the folder itself. The card's UID
     * is the property "uid", else a fresh one. Refuses an unknown collection and a UID the
     * collection already has.
     */
    bool addContact(const QVariantMap &properties);
    /** Removes the card @p uri names: its file, or the card from a file of several. */
    bool deleteContact(const QString &uri);
    /** Replaces the property @p key of the card @p uri, keeping the rest of the file as it was. */
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);

    /** "collection": the property of addContact() naming the collection of the new card. */
    static const QString CollectionProperty;

Q_SIGNALS:
    void loaded(bool success);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A rescan announced its changes; the first follows the setup of the watches. */
    void rescanned();

private:
    struct Card {
        VCard card;
        QString uri;        ///< empty until named
        QString contentUid; ///< the UID it is named by without having one; else empty
        Orvel::AbstractContact::Ptr contact;
    };
    struct File {
        VCardSnapshot::Signature signature;
        QVector<Card> cards;
    };
    /** Where the card of one URI is. */
    struct Location {
        QString path;
        int position = 0;
    };
    /** A card whose URI was given up by a change, until a card takes it up again. */
    struct Released {
        QByteArray text;
        QString path;
        Orvel::AbstractContact::Ptr contact;
    };
    /** One change of files: what it touched, and what it announces. */
    struct Changes {
        QSet<QString> collections;
        QHash<QString, Released> released;
        QStringList removed;
        QVector<QPair<QString, Orvel::AbstractContact::Ptr>> changed;
        QVector<QPair<QString, Orvel::AbstractContact::Ptr>> added;
    };
    /** A card located for a change, in its file as read right now. */
    struct Located {
        QString path;
        VCardSnapshot snapshot;
        int position = -1;
        int offset = -1;
    };

    void initialScan();
    void ensureLoaded();
    void scheduleRescan();
    void rescan();
    /** Reads every changed file of @p listing into @p changes. */
    void scan(const VCardFolders::Listing &listing, Changes *changes);
    /** Takes @p snapshot of @p path as the file's content. */
    void install(const QString &path, const VCardSnapshot &snapshot, Changes *changes);
    /** Forgets @p path, gone. */
    void retire(const QString &path, Changes *changes);
    /** Names the cards of every collection @p changes touched and works out what to announce. */
    void settle(Changes *changes);
    void nameCollection(const QString &collection, Changes *changes);
    void announce(const Changes &changes);
    /** Takes @p snapshot as what @p path holds now (one of no size: nothing), and announces what changed. */
    void refresh(const QString &path, const VCardSnapshot &snapshot);
    void updateWatches(const VCardFolders::Listing &listing);
    void warnOnce(const QString &path, const VCardSnapshot::Signature &signature, const QString &message);
    /** Finds the card @p uri, looking again after a rescan when it is not where it was; warns when not found. */
    bool locate(const QString &uri, Located *located);
    /** Finds the card @p uri where the last reading saw it; else false, with @p reason. */
    bool find(const QString &uri, Located *located, QString *reason);
    bool replaceFile(const Located &located, const QByteArray &data);

    VCardFolders const m_folders;
    QHash<QString, File> m_files;
    QHash<QString, QSet<QString>> m_collections; ///< collection to its files
    QHash<QString, Location> m_index;
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    QHash<QString, VCardSnapshot::Signature> m_warned;
    VCardFolderWatcher *m_watcher = nullptr; ///< null when not watching
    QTimer m_rescanTimer;
    QElapsedTimer m_pendingSince;
    bool m_started = false;
    bool m_loaded = false;
    bool m_watchWarningGiven = false;
};

#endif
