// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardscanner.h"

#include "vcardfilewriter.h"
#include "vcardfolderwatcher.h"
#include "vcardlogging.h"
#include "vcardmemory.h"

#include "vcardparser.h"

#include <QFileInfo>

#include <malloc.h>

#include <algorithm>
#include <utility>

namespace
{
// A sync writing many files at once costs one rescan: each change restarts the wait, but
// a rescan never waits longer than the maximum while changes keep coming.
constexpr int RescanDelayMs = 200;
constexpr qint64 MaximumRescanDelayMs = 2000;
const QString UnsoundFileMessage = QStringLiteral("was read only as far as it is sound: ");
}

VCardScanner::VCardScanner(const VCardFolders &folders, VCardIndex *index, Watching watching, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
    , m_index(index)
    , m_memoryLimit(VCardMemory::DefaultLimit)
{
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(RescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &VCardScanner::rescanInBackground);
    m_reading.onFinished(this, &VCardScanner::finishReading);
    if (watching == Watching::On) {
        m_watcher = new VCardFolderWatcher(this);
        connect(m_watcher, &VCardFolderWatcher::changed, this, &VCardScanner::scheduleRescan);
    }
}

VCardScanner::~VCardScanner()
{
    // The worker reads nothing of this object but the flag; it stops at the next file.
    m_cancelled = true;
    m_reading.waitForFinished();
}

void VCardScanner::setMemoryLimit(qint64 bytes)
{
    m_memoryLimit = bytes;
}

void VCardScanner::selectFiles(const QStringList &files)
{
    m_selectedFiles = files;
}

void VCardScanner::start()
{
    if (!m_started) {
        m_started = true;
        startReading(Purpose::FirstListing);
    }
}

bool VCardScanner::isLoaded() const
{
    return m_loaded;
}

QHash<QString, QString> VCardScanner::warnings() const
{
    return m_warnings;
}

void VCardScanner::ensureLoaded()
{
    m_started = true;
    if (m_loaded) {
        return;
    }
    if (m_readingUnderWay) {
        finishReading();
    }
    if (!m_firstListingTaken) {
        m_firstListing = listingOf(m_folders, m_selectedFiles);
        take(VCardReading::read(m_firstListing, m_index->signatures(), m_memoryLimit, m_cancelled));
        m_firstListingTaken = true;
    }
    completeFirstListing();
}

void VCardScanner::completeFirstListing()
{
    const VCardFolders::Listing listing = std::exchange(m_firstListing, {});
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
        rescanInBackground();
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

void VCardScanner::rescanInBackground()
{
    if (m_readingUnderWay) {
        m_rescanPending = true;
    } else {
        startReading(Purpose::Rescan);
    }
}

void VCardScanner::startReading(Purpose purpose)
{
    m_readingUnderWay = true;
    m_readingPurpose = purpose;
    const std::optional<QStringList> selection = purpose == Purpose::FirstListing ? m_selectedFiles : std::nullopt;
    // The copy shares the cards with the index, which stays as it is until the copy is
    // taken in: whatever would change it takes in the reading first.
    m_reading.run([folders = m_folders, selection, index = *m_index, limit = m_memoryLimit, announced = purpose == Purpose::Rescan,
                   &cancelled = m_cancelled]() mutable {
        Taken taken;
        taken.reading = VCardReading::read(listingOf(folders, selection), index.signatures(), limit, cancelled);
        taken.changes = takeInto(&index, &taken.reading, limit);
        taken.index = std::move(index);
        // Freed on this thread rather than on the scanner's, where freeing the paths of a
        // large book would hold the event loop: the first listing announces nothing, and
        // the scanner needs the listing's folders only.
        if (!announced) {
            taken.changes = {};
        }
        taken.reading.known = {};
        taken.reading.present = {};
        taken.reading.listing.files.clear();
        // What the reading took is free now, but stays with this thread's arena of the C
        // heap, where the program's own thread cannot use it: given back to the system.
        ::malloc_trim(0);
        return taken;
    });
}

VCardFolders::Listing VCardScanner::listingOf(const VCardFolders &folders, const std::optional<QStringList> &selection)
{
    if (!selection) {
        return folders.list();
    }
    VCardFolders::Listing listing;
    listing.files = *selection;
    return listing;
}

void VCardScanner::finishReading()
{
    if (!m_readingUnderWay) {
        // Taken in already, by a caller that could not wait for the worker.
        return;
    }
    m_readingUnderWay = false;
    // Not kept by the worker: it holds what the index now holds.
    Taken taken = m_reading.takeResult();
    *m_index = std::move(*taken.index);
    warnAbout(taken.reading);
    const VCardFolders::Listing listing = taken.reading.listing;
    const VCardIndex::Changes &changes = taken.changes;
    if (m_readingPurpose == Purpose::FirstListing) {
        // Nobody knows the contacts yet: the first listing announces nothing. Those who
        // wait for it take it in on a pass of their own, so that the event loop is not
        // held for both.
        m_firstListing = listing;
        m_firstListingTaken = true;
        QTimer::singleShot(0, this, [this] {
            if (!m_loaded) {
                completeFirstListing();
            }
        });
    } else {
        announceRescan(changes);
        if (m_watcher && listing.folders != m_watchedFolders) {
            // A folder new to the watcher may have changed between the reading and its
            // watch: one more look.
            updateWatches(listing);
            scheduleRescan();
        }
        Q_EMIT rescanned();
    }
    if (m_rescanPending) {
        m_rescanPending = false;
        startReading(Purpose::Rescan);
    }
}

void VCardScanner::rescan()
{
    if (m_readingUnderWay) {
        finishReading();
    }
    const VCardFolders::Listing listing = m_folders.list();
    // Watched before being read, so that a change after the read fires.
    if (m_watcher) {
        updateWatches(listing);
    }
    const VCardIndex::Changes changes = take(VCardReading::read(listing, m_index->signatures(), m_memoryLimit, m_cancelled));
    announceRescan(changes);
    Q_EMIT rescanned();
}

void VCardScanner::refresh(const QString &path, const VCardSnapshot &snapshot)
{
    // A reading under way may have read the file before it was written: taken in first,
    // it cannot undo what is written now.
    if (m_readingUnderWay) {
        finishReading();
    }
    if (snapshot.signature.size < 0) {
        m_index->retire(path);
    } else {
        QStringList problems;
        const QVector<QByteArray> cards = VCardParser::cardTexts(snapshot.data, &problems);
        if (!problems.isEmpty()) {
            warnOnce(path, snapshot.signature, UnsoundFileMessage + problems.join(QStringLiteral("; ")));
        }
        m_index->install(path, snapshot.signature, cards);
    }
    announce(m_index->settle());
}

VCardIndex::Changes VCardScanner::take(VCardReading reading)
{
    const VCardIndex::Changes changes = takeInto(m_index, &reading, m_memoryLimit);
    warnAbout(reading);
    return changes;
}

VCardIndex::Changes VCardScanner::takeInto(VCardIndex *index, VCardReading *reading, qint64 memoryLimit)
{
    // The files gone first, so that the memory they took is free for the files read.
    for (auto known = reading->known.cbegin(); known != reading->known.cend(); ++known) {
        if (!reading->present.contains(known.key())) {
            index->retire(known.key());
        }
    }
    QVector<VCardReading::File> unsound;
    for (VCardReading::File &file : reading->files) {
        if (index->cost() - index->cost(file.path) + file.cost > memoryLimit) {
            reading->overLimit.append({file.path, file.signature, int(file.cards.size()), file.cost});
        } else {
            index->install(file.path, file.signature, file.cards, file.uids);
            if (!file.problems.isEmpty()) {
                unsound.append({file.path, file.signature, {}, {}, file.problems, 0});
            }
        }
        // What the index does not share goes at once: a first listing reads every file.
        file = {};
    }
    reading->files = unsound;
    return index->settle();
}

void VCardScanner::warnAbout(const VCardReading &reading)
{
    for (const QString &folder : reading.listing.unreadable) {
        warnOnce(folder, VCardSnapshot::signatureOf(folder), QStringLiteral("cannot be listed"));
    }
    // What was read before stays until the file can be read again.
    for (const VCardReading::Failure &failure : reading.failures) {
        warnOnce(failure.path, failure.signature, failure.error);
    }
    for (const VCardReading::File &file : reading.files) {
        warnOnce(file.path, file.signature, UnsoundFileMessage + file.problems.join(QStringLiteral("; ")));
    }
    warnOverLimit(reading.overLimit);
}

void VCardScanner::announceRescan(const VCardIndex::Changes &changes)
{
    qCDebug(LUMO_PEOPLE_VCARD) << "Rescanned" << m_index->fileCount() << "files:" << changes.added.size() << "added,"
                               << changes.changed.size() << "changed," << changes.removed.size() << "removed";
    announce(changes);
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
    m_watchedFolders = listing.folders;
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
    const QString line = QStringLiteral("vCard file \"%1\" %2").arg(path, message);
    m_warnings.insert(path, line);
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << line;
}

void VCardScanner::warnOverLimit(const QVector<VCardReading::OverLimit> &files)
{
    QHash<QString, VCardSnapshot::Signature> overLimit;
    qint64 cards = 0;
    for (const VCardReading::OverLimit &file : files) {
        overLimit.insert(file.path, file.signature);
        cards += file.cards;
    }
    if (overLimit == m_overLimit) {
        return;
    }
    m_overLimit = overLimit;
    if (files.isEmpty()) {
        return;
    }
    const QString limit = VCardMemory::describe(m_memoryLimit);
    const QString taken = VCardMemory::describe(m_index->cost());
    if (files.size() == 1) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote()
            << QStringLiteral("vCard file \"%1\" is not read: its %2 cards would take %3 of memory, and the vCard source "
                              "holds at most %4 of cards (%5 taken)")
                   .arg(files.first().path)
                   .arg(files.first().cards)
                   .arg(VCardMemory::describe(files.first().cost), limit, taken);
        return;
    }
    qCWarning(LUMO_PEOPLE_VCARD).noquote()
        << QStringLiteral("%1 vCard files with %2 cards are not read, among them \"%3\": the vCard source holds at most %4 "
                          "of cards (%5 taken)")
               .arg(files.size())
               .arg(cards)
               .arg(files.first().path, limit, taken);
}
