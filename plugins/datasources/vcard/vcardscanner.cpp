#include "vcardscanner.h"

#include "vcardfilewriter.h"
#include "vcardfolderwatcher.h"
#include "vcardlogging.h"

#include "format/vcardparser.h"

#include <QFileInfo>

#include <algorithm>

namespace
{
// A sync writing many files at once costs one rescan: each change restarts the wait, but
// a rescan never waits longer than the maximum while changes keep coming.
constexpr int RescanDelayMs = 200;
constexpr qint64 MaximumRescanDelayMs = 2000;
}

VCardScanner::VCardScanner(const VCardFolders &folders, VCardIndex *index, Watching watching, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_index(index)
{
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(RescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &VCardScanner::rescan);
    if (watching == Watching::On) {
        m_watcher = new VCardFolderWatcher(this);
        connect(m_watcher, &VCardFolderWatcher::changed, this, &VCardScanner::scheduleRescan);
    }
}

VCardScanner::~VCardScanner() = default;

void VCardScanner::start()
{
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &VCardScanner::initialScan);
    }
}

bool VCardScanner::isLoaded() const
{
    return m_loaded;
}

void VCardScanner::ensureLoaded()
{
    m_started = true;
    initialScan();
}

void VCardScanner::initialScan()
{
    if (m_loaded) {
        return;
    }
    const VCardFolders::Listing listing = m_folders.list();
    // Nobody knows the contacts yet: the first listing announces nothing.
    scan(listing);
    m_loaded = true;
    qCDebug(LUMO_PEOPLE_VCARD) << "Read" << m_index->contacts().size() << "contacts from" << m_index->fileCount()
                               << "files in" << m_folders.entries();
    Q_EMIT loaded(true);
    if (!m_watcher) {
        return;
    }
    // The watches follow the listing, which is what a program waits for. The rescan after
    // them announces what changed before they were in place.
    QTimer::singleShot(0, this, [this, listing] {
        updateWatches(listing);
        rescan();
    });
}

void VCardScanner::scheduleRescan()
{
    if (!m_rescanTimer.isActive()) {
        m_pendingSince.start();
    }
    if (m_pendingSince.elapsed() < MaximumRescanDelayMs) {
        m_rescanTimer.start();
    }
}

void VCardScanner::rescan()
{
    const VCardFolders::Listing listing = m_folders.list();
    // Watched before being read, so that a change after the read fires.
    if (m_watcher) {
        updateWatches(listing);
    }
    const VCardIndex::Changes changes = scan(listing);
    qCDebug(LUMO_PEOPLE_VCARD) << "Rescanned" << m_index->fileCount() << "files:" << changes.added.size() << "added,"
                               << changes.changed.size() << "changed," << changes.removed.size() << "removed";
    announce(changes);
    Q_EMIT rescanned();
}

void VCardScanner::refresh(const QString &path, const VCardSnapshot &snapshot)
{
    if (snapshot.signature.size < 0) {
        m_index->retire(path);
    } else {
        install(path, snapshot);
    }
    announce(m_index->settle());
}

VCardIndex::Changes VCardScanner::scan(const VCardFolders::Listing &listing)
{
    VCardFileWriter::removeAbandoned(listing.abandoned);
    for (const QString &folder : listing.unreadable) {
        warnOnce(folder, VCardSnapshot::signatureOf(folder), QStringLiteral("cannot be listed"));
    }
    // Only files known before the scan can be gone; a first scan has none to look for.
    const bool hadFiles = m_index->fileCount() > 0;
    QSet<QString> present;
    for (const QString &path : listing.files) {
        VCardSnapshot::Signature known;
        const bool wasRead = m_index->hasFile(path, &known);
        VCardSnapshot::Signature signature;
        if (wasRead) {
            signature = VCardSnapshot::signatureOf(path);
            if (signature.size < 0) {
                // Gone since the listing.
                continue;
            }
            present.insert(path);
            if (known == signature) {
                continue;
            }
        } else if (hadFiles) {
            present.insert(path);
        }
        const VCardSnapshot snapshot = VCardSnapshot::read(path);
        if (snapshot.error.isEmpty()) {
            install(path, snapshot);
            continue;
        }
        // What was read before stays until the file can be read again. A new file gone
        // since the listing is no problem.
        const VCardSnapshot::Signature current = wasRead ? signature : VCardSnapshot::signatureOf(path);
        if (current.size >= 0) {
            warnOnce(path, current, snapshot.error);
        }
    }
    if (hadFiles) {
        m_index->retireAllBut(present);
    }
    return m_index->settle();
}

void VCardScanner::install(const QString &path, const VCardSnapshot &snapshot)
{
    QStringList problems;
    const QVector<QByteArray> cards = VCardParser::cardTexts(snapshot.data, &problems);
    if (!problems.isEmpty()) {
        warnOnce(path, snapshot.signature, QStringLiteral("was read only as far as it is sound: ") + problems.join(QStringLiteral("; ")));
    }
    m_index->install(path, snapshot.signature, cards);
}

void VCardScanner::announce(const VCardIndex::Changes &changes)
{
    for (const QString &uri : qAsConst(changes.removed)) {
        Q_EMIT contactRemoved(uri);
    }
    for (const auto &change : qAsConst(changes.changed)) {
        Q_EMIT contactChanged(change.first, change.second);
    }
    for (const auto &change : qAsConst(changes.added)) {
        Q_EMIT contactAdded(change.first, change.second);
    }
}

void VCardScanner::updateWatches(const VCardFolders::Listing &listing)
{
    QStringList failed = m_watcher->watch(listing.folders);
    // A folder gone since the listing needs no watch.
    failed.erase(std::remove_if(failed.begin(), failed.end(), [](const QString &folder) {
                     return !QFileInfo::exists(folder);
                 }),
                 failed.end());
    if (!failed.isEmpty() && !m_watchWarningGiven) {
        m_watchWarningGiven = true;
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot watch" << failed.size() << "vCard folders, among them" << failed.first()
                                     << "; their changes show only after other changes";
    }
}

void VCardScanner::warnOnce(const QString &path, const VCardSnapshot::Signature &signature, const QString &message)
{
    const auto warned = m_warned.constFind(path);
    if (warned != m_warned.cend() && *warned == signature) {
        return;
    }
    m_warned.insert(path, signature);
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << QStringLiteral("vCard file \"%1\" %2").arg(path, message);
}
