#include "vcardstore.h"

#include "vcardcontact.h"
#include "vcardlogging.h"
#include "vcarduri.h"

#include "format/vcard.h"
#include "format/vcardparser.h"
#include "format/vcardwriter.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{
// A sync writing many files at once costs one rescan: each change restarts the wait, but
// a rescan never waits longer than the maximum while changes keep coming.
constexpr int RescanDelayMs = 200;
constexpr qint64 MaximumRescanDelayMs = 2000;
// Larger files are no address books; reading them would only exhaust memory.
constexpr qint64 MaximumFileSize = qint64(256) * 1024 * 1024;
constexpr int FilesPerWatcher = 512;

const QLatin1String VCardSuffix(".vcf");
// What QFile says when asked to read a folder, should a file be replaced by one meanwhile.
const QLatin1String DirectoryReason("file to open is a directory");

qint64 nanoseconds(const timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

QSet<QString> toSet(const QStringList &list)
{
    return QSet<QString>(list.cbegin(), list.cend());
}
}

bool VCardStore::Signature::operator==(const Signature &other) const
{
    return size == other.size && modified == other.modified && changed == other.changed && inode == other.inode
        && device == other.device;
}

VCardStore::VCardStore(const VCardFolders &folders, QObject *parent)
    : QObject(parent)
    , m_folders(folders)
{
    m_rescanTimer.setSingleShot(true);
    m_rescanTimer.setInterval(RescanDelayMs);
    connect(&m_rescanTimer, &QTimer::timeout, this, &VCardStore::rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &VCardStore::scheduleRescan);
}

VCardStore::~VCardStore() = default;

void VCardStore::start()
{
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &VCardStore::initialScan);
    }
}

bool VCardStore::isLoaded() const
{
    return m_loaded;
}

QMap<QString, Orvel::AbstractContact::Ptr> VCardStore::contacts() const
{
    return m_contacts;
}

void VCardStore::initialScan()
{
    const VCardFolders::Listing listing = m_folders.list();
    Changes ignored;
    scan(listing, &ignored);
    m_loaded = true;
    qCDebug(LUMO_PEOPLE_VCARD) << "Read" << m_contacts.size() << "contacts from" << m_files.size() << "files in" << m_folders.entries();
    Q_EMIT loaded(true);
    // Watching every file costs about as much as reading it, so the watches follow the
    // listing. The rescan after them announces what changed before they were in place.
    QTimer::singleShot(0, this, [this, listing] {
        updateWatches(listing);
        rescan();
    });
}

void VCardStore::scheduleRescan()
{
    if (!m_loaded) {
        // The first listing has yet to run and will see the change.
        return;
    }
    if (!m_rescanTimer.isActive()) {
        m_pendingSince.start();
    }
    if (m_pendingSince.elapsed() < MaximumRescanDelayMs) {
        m_rescanTimer.start();
    }
}

void VCardStore::rescan()
{
    const VCardFolders::Listing listing = m_folders.list();
    // Watched before being read, so that a change after the read fires.
    updateWatches(listing);
    Changes changes;
    scan(listing, &changes);
    qCDebug(LUMO_PEOPLE_VCARD) << "Rescanned" << m_files.size() << "files:" << changes.added.size() << "added,"
                               << changes.changed.size() << "changed," << changes.removed.size() << "removed";
    for (const QString &uri : qAsConst(changes.removed)) {
        Q_EMIT contactRemoved(uri);
    }
    for (const Card &card : qAsConst(changes.changed)) {
        Q_EMIT contactChanged(card.uri, card.contact);
    }
    for (const Card &card : qAsConst(changes.added)) {
        Q_EMIT contactAdded(card.uri, card.contact);
    }
}

void VCardStore::scan(const VCardFolders::Listing &listing, Changes *changes)
{
    for (const QString &folder : listing.unreadable) {
        warnOnce(folder, signatureOf(folder), QStringLiteral("cannot be listed"));
    }
    // Only files known before the scan can be gone; a first scan has none to look for.
    const bool hadFiles = !m_files.isEmpty();
    QSet<QString> present;
    for (const QString &path : listing.files) {
        const auto known = m_files.find(path);
        if (known == m_files.end()) {
            // Read at once: the read tells whether the file is gone since the listing.
            if (hadFiles) {
                present.insert(path);
            }
            readFile(path, Signature(), nullptr, changes);
            continue;
        }
        const Signature signature = signatureOf(path);
        if (signature.size < 0) {
            // Gone since the listing.
            continue;
        }
        present.insert(path);
        if (!(known->signature == signature)) {
            readFile(path, signature, &*known, changes);
        }
    }
    if (!hadFiles) {
        return;
    }
    for (auto it = m_files.begin(); it != m_files.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        for (const Card &card : qAsConst(it->cards)) {
            m_contacts.remove(card.uri);
            changes->removed.append(card.uri);
        }
        it = m_files.erase(it);
    }
}

void VCardStore::readFile(const QString &path, const Signature &signature, File *previous, Changes *changes)
{
    const Snapshot snapshot = readSnapshot(path);
    if (!snapshot.error.isEmpty()) {
        // What was read before stays until the file can be read again. A new file gone
        // since the listing is no problem.
        const Signature current = previous ? signature : signatureOf(path);
        if (current.size >= 0) {
            warnOnce(path, current, snapshot.error);
        }
        return;
    }
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(snapshot.data, &problems);
    if (!problems.isEmpty()) {
        warnOnce(path, snapshot.signature, QStringLiteral("was read only as far as it is sound: ") + problems.join(QStringLiteral("; ")));
    }
    const QStringList uris = cardUris(path, cards);
    File file;
    file.signature = snapshot.signature;
    file.cards.reserve(cards.size());
    QHash<QString, const Card *> before;
    if (previous) {
        for (const Card &card : qAsConst(previous->cards)) {
            before.insert(card.uri, &card);
        }
    }
    for (int i = 0; i < cards.size(); ++i) {
        Card card{uris.at(i), cards.at(i).text(), {}};
        const Card *old = before.take(card.uri);
        if (old && old->text == card.text) {
            card.contact = old->contact;
        } else {
            card.contact = Orvel::AbstractContact::Ptr(new VCardContact(card.uri, cards.at(i), this));
            m_contacts.insert(card.uri, card.contact);
            (old ? changes->changed : changes->added).append(card);
        }
        file.cards.append(card);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        m_contacts.remove(it.key());
        changes->removed.append(it.key());
    }
    m_files.insert(path, file);
}

void VCardStore::updateWatches(const VCardFolders::Listing &listing)
{
    const QSet<QString> folders = toSet(listing.folders);
    const QSet<QString> watchedFolders = toSet(m_watcher.directories());
    const QStringList staleFolders = (watchedFolders - folders).values();
    if (!staleFolders.isEmpty()) {
        m_watcher.removePaths(staleFolders);
    }
    QStringList failed;
    const QStringList freshFolders = (folders - watchedFolders).values();
    if (!freshFolders.isEmpty()) {
        failed += m_watcher.addPaths(freshFolders);
    }

    const QSet<QString> files = toSet(listing.files);
    for (auto it = m_watchedFiles.begin(); it != m_watchedFiles.end();) {
        if (files.contains(it.key())) {
            ++it;
        } else {
            it.value()->removePath(it.key());
            it = m_watchedFiles.erase(it);
        }
    }
    QStringList freshFiles;
    for (const QString &file : listing.files) {
        if (!m_watchedFiles.contains(file)) {
            freshFiles.append(file);
        }
    }
    // One watcher checks each new path against all it holds, so files are spread over
    // watchers of bounded size.
    for (QFileSystemWatcher *watcher : qAsConst(m_fileWatchers)) {
        if (freshFiles.isEmpty()) {
            break;
        }
        const int room = FilesPerWatcher - watcher->files().size();
        if (room > 0) {
            failed += watchFiles(watcher, freshFiles.mid(0, room));
            freshFiles = freshFiles.mid(room);
        }
    }
    while (!freshFiles.isEmpty()) {
        auto *const watcher = new QFileSystemWatcher(this);
        connect(watcher, &QFileSystemWatcher::fileChanged, this, [this, watcher](const QString &path) {
            // A watch ends with its file's inode; the next rescan watches the new file.
            if (!watcher->files().contains(path)) {
                m_watchedFiles.remove(path);
            }
            scheduleRescan();
        });
        m_fileWatchers.append(watcher);
        failed += watchFiles(watcher, freshFiles.mid(0, FilesPerWatcher));
        freshFiles = freshFiles.mid(FilesPerWatcher);
    }
    if (!failed.isEmpty() && !m_watchWarningGiven) {
        m_watchWarningGiven = true;
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot watch" << failed.size() << "vCard files and folders, among them" << failed.first()
                                     << "; their changes show only after other changes";
    }
}

QStringList VCardStore::watchFiles(QFileSystemWatcher *watcher, const QStringList &files)
{
    const QStringList failed = watcher->addPaths(files);
    const QSet<QString> unwatched = toSet(failed);
    for (const QString &file : files) {
        if (!unwatched.contains(file)) {
            m_watchedFiles.insert(file, watcher);
        }
    }
    return failed;
}

void VCardStore::warnOnce(const QString &path, const Signature &signature, const QString &message)
{
    const auto warned = m_warned.constFind(path);
    if (warned != m_warned.cend() && *warned == signature) {
        return;
    }
    m_warned.insert(path, signature);
    qCWarning(LUMO_PEOPLE_VCARD).noquote() << QStringLiteral("vCard file \"%1\" %2").arg(path, message);
}

VCardStore::Signature VCardStore::signatureOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return Signature();
    }
    return signatureOf(status);
}

VCardStore::Signature VCardStore::signatureOf(const struct stat &status)
{
    Signature signature;
    signature.size = status.st_size;
    signature.modified = nanoseconds(status.st_mtim);
    signature.changed = nanoseconds(status.st_ctim);
    signature.inode = status.st_ino;
    signature.device = status.st_dev;
    return signature;
}

VCardStore::Snapshot VCardStore::readSnapshot(const QString &path)
{
    Snapshot snapshot;
    const auto failed = [&snapshot](const QString &reason) {
        snapshot.error = QStringLiteral("cannot be read: ") + reason;
        return snapshot;
    };
    // Plain system calls: a QFile per file costs about as much as reading a small card.
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        return failed(qt_error_string(errno));
    }
    const std::unique_ptr<const int, void (*)(const int *)> closer(&handle, [](const int *fd) {
        ::close(*fd);
    });
    // The open file is what will be read, whatever happens to its path meanwhile.
    struct stat status;
    if (::fstat(handle, &status) != 0) {
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (S_ISDIR(status.st_mode)) {
        return failed(DirectoryReason);
    }
    snapshot.signature = signatureOf(status);
    if (snapshot.signature.size > MaximumFileSize) {
        snapshot.error = QStringLiteral("is too large to be an address book (%1 bytes)").arg(snapshot.signature.size);
        return snapshot;
    }
    QByteArray data(int(snapshot.signature.size), Qt::Uninitialized);
    const auto readSome = [handle](char *into, qint64 length) {
        ssize_t count;
        do {
            count = ::read(handle, into, size_t(length));
        } while (count < 0 && errno == EINTR);
        return qint64(count);
    };
    qint64 total = 0;
    while (total < data.size()) {
        const qint64 count = readSome(data.data() + total, data.size() - total);
        if (count <= 0) {
            break;
        }
        total += count;
    }
    // Another program may delete, replace, rewrite, shorten or extend the file while it is read.
    char extra;
    if (total != data.size() || readSome(&extra, 1) > 0 || !(signatureOf(path) == snapshot.signature)) {
        snapshot.error = QStringLiteral("changed while being read");
        return snapshot;
    }
    snapshot.data = data;
    return snapshot;
}

QStringList VCardStore::cardUris(const QString &path, const QVector<VCard> &cards)
{
    if (cards.size() == 1) {
        return {VCardUri::forFile(path)};
    }
    QStringList uris;
    uris.reserve(cards.size());
    QSet<QString> uids;
    for (int i = 0; i < cards.size(); ++i) {
        const QString uid = cards.at(i).uid();
        if (!uid.isEmpty() && !uids.contains(uid)) {
            uids.insert(uid);
            uris.append(VCardUri::forUid(path, uid));
        } else {
            uris.append(VCardUri::forPosition(path, i + 1));
        }
    }
    return uris;
}

bool VCardStore::locate(const QString &uri, Located *located) const
{
    VCardUri::Parts parts;
    if (!VCardUri::parse(uri, &parts) || !m_folders.contains(parts.path)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Refusing to change" << uri << "which names no vCard file inside" << m_folders.entries();
        return false;
    }
    located->path = parts.path;
    located->snapshot = readSnapshot(parts.path);
    if (!located->snapshot.error.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD).noquote() << QStringLiteral("Cannot change \"%1\": its file %2").arg(uri, located->snapshot.error);
        return false;
    }
    located->cards = VCardParser::parse(located->snapshot.data);
    located->index = cardUris(parts.path, located->cards).indexOf(uri);
    // The card's own bytes, found in order so that identical cards keep their places.
    int from = 0;
    for (int i = 0; i <= located->index; ++i) {
        located->offset = located->snapshot.data.indexOf(located->cards.at(i).text(), from);
        if (located->offset < 0) {
            break;
        }
        from = located->offset + located->cards.at(i).text().size();
    }
    if (located->index < 0 || located->offset < 0) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot change" << uri << ": its file holds no such card";
        return false;
    }
    return true;
}

bool VCardStore::write(const QString &path, const QByteArray &data, const Signature &expected)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!(signatureOf(path) == expected)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Not writing" << path << ": another program changed it meanwhile";
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write" << path << ":" << file.errorString();
        return false;
    }
    scheduleRescan();
    return true;
}

bool VCardStore::addContact(const QVariantMap &properties)
{
    const QString folder = m_folders.firstFolder();
    if (folder.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: no folder among" << m_folders.entries();
        return false;
    }
    if (!QDir().mkpath(folder)) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact: cannot create" << folder;
        return false;
    }
    const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray card = VCardWriter::createCard(properties, uid);
    if (card.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot add a contact from" << properties.keys();
        return false;
    }
    return write(folder + QLatin1Char('/') + uid + VCardSuffix, card, Signature());
}

bool VCardStore::deleteContact(const QString &uri)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    if (located.cards.size() == 1) {
        if (!(signatureOf(located.path) == located.snapshot.signature) || !QFile::remove(located.path)) {
            qCWarning(LUMO_PEOPLE_VCARD) << "Cannot remove" << located.path;
            return false;
        }
        scheduleRescan();
        return true;
    }
    QByteArray data = located.snapshot.data;
    data.remove(located.offset, located.cards.at(located.index).text().size());
    return write(located.path, data, located.snapshot.signature);
}

bool VCardStore::writeProperty(const QString &uri, const QString &key, const QVariant &value)
{
    Located located;
    if (!locate(uri, &located)) {
        return false;
    }
    const QByteArray &text = located.cards.at(located.index).text();
    const QByteArray changed = VCardWriter::withProperty(text, key, value);
    if (changed.isEmpty()) {
        qCWarning(LUMO_PEOPLE_VCARD) << "Cannot write the property" << key << "of" << uri;
        return false;
    }
    QByteArray data = located.snapshot.data;
    data.replace(located.offset, text.size(), changed);
    return write(located.path, data, located.snapshot.signature);
}
