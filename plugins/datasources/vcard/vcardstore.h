#ifndef VCARDSTORE_H
#define VCARDSTORE_H

#include "vcardfolders.h"

#include <abstractcontact.h>

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QVector>

class VCard;
struct stat;

/**
 * The contacts of the vCard data source, read from the configured folders and kept
 * up to date.
 *
 * The first listing is read on the event loop pass after start(). Afterwards watchers
 * on the folders and files trigger rescans; a burst of changes costs one rescan, which
 * compares every changed file's cards with what was read before and announces the
 * differences. Edits are written atomically and only into files inside the folders.
 */
class VCardStore : public QObject
{
    Q_OBJECT
public:
    explicit VCardStore(const VCardFolders &folders, QObject *parent = nullptr);
    ~VCardStore() override;

    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
    QMap<QString, Orvel::AbstractContact::Ptr> contacts() const;

    /** Writes a new vCard 4.0 file with a fresh UID into the first folder. */
    bool addContact(const QVariantMap &properties);
    /** Removes the card @p uri names: its file, or the card from a file of several. */
    bool deleteContact(const QString &uri);
    /** Replaces the property @p key of the card @p uri, keeping the rest of the file as it was. */
    bool writeProperty(const QString &uri, const QString &key, const QVariant &value);

Q_SIGNALS:
    void loaded(bool success);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);

private:
    /** What identifies one version of a file without reading it. */
    struct Signature {
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const Signature &other) const;
    };
    struct Card {
        QString uri;
        QByteArray text;
        Orvel::AbstractContact::Ptr contact;
    };
    struct File {
        Signature signature;
        QVector<Card> cards;
    };
    /** A file's content as read at one moment, or why it could not be read. */
    struct Snapshot {
        Signature signature;
        QByteArray data;
        QString error; ///< empty when data is sound
    };
    struct Changes {
        QStringList removed;
        QVector<Card> changed;
        QVector<Card> added;
    };
    /** A card of a file read for editing, located by its URI. */
    struct Located {
        QString path;
        Snapshot snapshot;
        QVector<VCard> cards;
        int index = -1;
        int offset = -1;
    };

    void initialScan();
    void scheduleRescan();
    void rescan();
    /** Reads every changed file of @p listing and records the differences in @p changes. */
    void scan(const VCardFolders::Listing &listing, Changes *changes);
    /** Reads @p path anew; @p signature is its state as the scan found it, given only with @p previous, its last reading. */
    void readFile(const QString &path, const Signature &signature, File *previous, Changes *changes);
    void updateWatches(const VCardFolders::Listing &listing);
    /** Watches @p files with @p watcher; the files that cannot be watched. */
    QStringList watchFiles(QFileSystemWatcher *watcher, const QStringList &files);
    void warnOnce(const QString &path, const Signature &signature, const QString &message);
    bool locate(const QString &uri, Located *located) const;
    /** Writes @p data atomically, unless the file no longer matches @p expected. */
    bool write(const QString &path, const QByteArray &data, const Signature &expected);

    static Signature signatureOf(const QString &path);
    static Signature signatureOf(const struct stat &status);
    static Snapshot readSnapshot(const QString &path);
    static QStringList cardUris(const QString &path, const QVector<VCard> &cards);

    VCardFolders const m_folders;
    QHash<QString, File> m_files;
    QMap<QString, Orvel::AbstractContact::Ptr> m_contacts;
    QHash<QString, Signature> m_warned;
    QFileSystemWatcher m_watcher; ///< the folders
    QVector<QFileSystemWatcher *> m_fileWatchers;
    QHash<QString, QFileSystemWatcher *> m_watchedFiles;
    QTimer m_rescanTimer;
    QElapsedTimer m_pendingSince;
    bool m_started = false;
    bool m_loaded = false;
    bool m_watchWarningGiven = false;
};

#endif
