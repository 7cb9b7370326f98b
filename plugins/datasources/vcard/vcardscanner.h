// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef VCARDSCANNER_H
#define VCARDSCANNER_H

#include "ownedworker.h"
#include "vcardfolders.h"
#include "vcardindex.h"
#include "vcardreading.h"
#include "vcardsnapshot.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <optional>

class VCardFolderWatcher;

/**
 * Lists the vCard folders and reads their files into a VCardIndex, announcing what changed.
 *
 * The first listing is read in the background after start(), or at once by ensureLoaded().
 * Afterwards, unless watching is off, a watcher on the folders triggers rescans, also read
 * in the background; a burst of changes costs one rescan, which reads only the files whose
 * status changed and announces the differences. The files are listed, read and split into
 * cards on a worker thread, which also takes them into a copy of the index, naming them
 * and making their contacts; the scanner's own thread only puts that copy in the index's
 * place, so that a program stays responsive while a large address book is read. A file or
 * folder that cannot be read is warned about once per version of it.
 *
 * The cards read take at most a limit of memory together (VCardMemory): a file whose
 * cards would take the index past it is not read, and the files left out are warned about
 * in one message, again only when they change. The source's own changes are always taken in.
 */
class VCardScanner : public QObject
{
    Q_OBJECT
public:
    enum class Watching { On, Off };

    VCardScanner(const VCardFolders &folders, VCardIndex *index, Watching watching, QObject *parent = nullptr);
    ~VCardScanner() override;

    /** Sets the most memory the cards may take, VCardMemory::DefaultLimit unless set; before start(). */
    void setMemoryLimit(qint64 bytes);
    /** Makes the first listing read only @p files (canonical paths) of the folders; before start(). */
    void selectFiles(const QStringList &files);
    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
    /** The last warning given about each file or folder, by path, as it was logged. */
    QHash<QString, QString> warnings() const;
    /** Reads the first listing now, unless it is read already. */
    void ensureLoaded();
    /** Lists the folders and reads every file changed since the last listing, now. */
    void rescan();
    /** Takes @p snapshot as what @p path holds now (one of no size: nothing), and announces what changed. */
    void refresh(const QString &path, const VCardSnapshot &snapshot);

Q_SIGNALS:
    void loaded(bool success);
    void contactAdded(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactChanged(const QString &contactUri, const Orvel::AbstractContact::Ptr &contact);
    void contactRemoved(const QString &contactUri);
    /** A rescan announced its changes; the first follows the setup of the watches. */
    void rescanned();

private:
    enum class Purpose { FirstListing, Rescan };
    /** A reading a worker took into a copy of the index. */
    struct Taken {
        VCardReading reading; ///< what is left to warn about, and the folders listed
        std::optional<VCardIndex> index;
        VCardIndex::Changes changes;
    };

    void scheduleRescan();
    void rescanInBackground();
    /** Starts reading the folders on a worker thread, for @p purpose. */
    void startReading(Purpose purpose);
    /** What a reading reads: the files of @p selection when there is one, else all that the folders hold. */
    static VCardFolders::Listing listingOf(const VCardFolders &folders, const std::optional<QStringList> &selection);
    /** Takes in the reading of the worker thread, waiting for it if it is not done yet. */
    void finishReading();
    /** Tells that the first listing, taken into the index, is complete. */
    void completeFirstListing();
    /** Takes @p reading into the index, and tells what that changed. */
    VCardIndex::Changes take(VCardReading reading);
    /**
     * Takes @p reading into @p index, as far as @p memoryLimit allows, and tells what that
     * changed; leaves in @p reading what to warn about. Touches nothing of a scanner.
     */
    static VCardIndex::Changes takeInto(VCardIndex *index, VCardReading *reading, qint64 memoryLimit);
    /** Warns about what taking in @p reading left in it. */
    void warnAbout(const VCardReading &reading);
    void announce(const VCardIndex::Changes &changes);
    /** Logs what a rescan found, and announces it. */
    void announceRescan(const VCardIndex::Changes &changes);
    void updateWatches(const VCardFolders::Listing &listing);
    void warnOnce(const QString &path, const VCardSnapshot::Signature &signature, const QString &message);
    /** Warns that @p files were not read for the memory limit, unless they were the last ones warned about. */
    void warnOverLimit(const QVector<VCardReading::OverLimit> &files);

    VCardFolders const m_folders;
    VCardIndex *const m_index;
    QHash<QString, VCardSnapshot::Signature> m_warned;
    QHash<QString, QString> m_warnings; ///< the lines logged for m_warned
    qint64 m_memoryLimit;
    QHash<QString, VCardSnapshot::Signature> m_overLimit; ///< the files last warned about for the limit
    VCardFolderWatcher *m_watcher = nullptr; ///< null when not watching
    QTimer m_rescanTimer;
    QElapsedTimer m_pendingSince;
    // The scanner's own worker: it ends with the scanner, not at some point of the exit.
    OwnedWorker<Taken> m_reading; ///< the reading on the worker thread, if any
    Purpose m_readingPurpose = Purpose::FirstListing;
    std::optional<QStringList> m_selectedFiles;
    std::atomic<bool> m_cancelled{false};
    QStringList m_watchedFolders;
    bool m_readingUnderWay = false;
    bool m_rescanPending = false;
    bool m_started = false;
    VCardFolders::Listing m_firstListing; ///< taken in, until the listing is complete
    bool m_firstListingTaken = false;
    bool m_loaded = false;
    bool m_watchWarningGiven = false;
};

#endif
