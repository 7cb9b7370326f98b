#ifndef VCARDSCANNER_H
#define VCARDSCANNER_H

#include "vcardfolders.h"
#include "vcardindex.h"
#include "vcardsnapshot.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class VCardFolderWatcher;

/**
 * Lists the vCard folders and reads their files into a VCardIndex, announcing what changed.
 *
 * The first listing is read on the event loop pass after start(), or at once by
 * ensureLoaded(). Afterwards, unless watching is off, a watcher on the folders triggers
 * rescans; a burst of changes costs one rescan, which reads only the files whose status
 * changed and announces the differences. A file or folder that cannot be read is warned
 * about once per version of it.
 */
class VCardScanner : public QObject
{
    Q_OBJECT
public:
    enum class Watching { On, Off };

    VCardScanner(const VCardFolders &folders, VCardIndex *index, Watching watching, QObject *parent = nullptr);
    ~VCardScanner() override;

    /** Schedules the first listing, once. */
    void start();
    bool isLoaded() const;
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
    void initialScan();
    void scheduleRescan();
    /** Reads every changed file of @p listing into the index, and tells what that changed. */
    VCardIndex::Changes scan(const VCardFolders::Listing &listing);
    /** Takes @p snapshot of @p path as the file's content. */
    void install(const QString &path, const VCardSnapshot &snapshot);
    void announce(const VCardIndex::Changes &changes);
    void updateWatches(const VCardFolders::Listing &listing);
    void warnOnce(const QString &path, const VCardSnapshot::Signature &signature, const QString &message);

    VCardFolders const m_folders;
    VCardIndex *const m_index;
    QHash<QString, VCardSnapshot::Signature> m_warned;
    VCardFolderWatcher *m_watcher = nullptr; ///< null when not watching
    QTimer m_rescanTimer;
    QElapsedTimer m_pendingSince;
    bool m_started = false;
    bool m_loaded = false;
    bool m_watchWarningGiven = false;
};

#endif
