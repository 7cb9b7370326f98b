// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfolderindex.h"

#include "vcardindex.h"
#include "vcardlogging.h"
#include "vcardnaming.h"
#include "vcarduri.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

namespace
{
const QLatin1String IndexFolder("/lumopeople/vcard/");
const QLatin1String IndexSuffix(".index");
// The first bytes of every index file, then its format's version: another version is ignored.
const QByteArray Magic = QByteArrayLiteral("LPVCIDX\n");
// parse() accepts only this number. Any change to the order or meaning of the values in
// serialized() needs a new one, or files already in the cache would be misread.
constexpr qint64 FormatVersion = 1;
const QChar Separator = QLatin1Char('/');
// The files one thread checks at a time.
constexpr int FilesPerPart = 4096;

/** Appends numbers and byte strings; the file stays on the machine that wrote it, in its byte order. */
class Writer
{
public:
    // Takes eight bytes for any value, which the minimum sizes in parse() rely on.
    void number(qint64 value)
    {
        data.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    // The length goes first, so the bytes may hold anything, including zeros and line breaks.
    // Three bytes take 11 in the file, an empty string 8.
    void bytes(const QByteArray &value)
    {
        number(value.size());
        data.append(value);
    }
    // Five numbers, 40 bytes, in the order in which Reader::signature() takes them. The unsigned
    // values keep their bits through the cast and back.
    void signature(const VCardSnapshot::Signature &value)
    {
        number(value.size);
        number(value.modified);
        number(value.changed);
        number(qint64(value.inode));
        number(qint64(value.device));
    }

    QByteArray data;
};

/** Reads what Writer wrote, never past the end: a damaged file only fails. */
class Reader
{
public:
    // Keeps pointers into the data and no copy, so the byte array must outlive the reader and stay
    // unchanged.
    explicit Reader(const QByteArray &data)
        : m_at(data.constData())
        , m_end(data.constData() + data.size())
    {
    }
    // Once false it stays false, so a caller may read a whole run of values and ask at the end.
    bool ok() const
    {
        return m_ok;
    }
    bool atEnd() const
    {
        return m_at == m_end;
    }
    qint64 number()
    {
        qint64 value = 0;
        if (!take(sizeof value)) {
            return 0;
        }
        // take() has already moved past the value, hence the step back. Copying avoids reading a
        // number at an unaligned address, which byte strings of odd length lead to.
        std::memcpy(&value, m_at - sizeof value, sizeof value);
        return value;
    }
    /** A count of entries, each taking at least @p entrySize bytes: it cannot exceed what is left. */
    int count(qint64 entrySize)
    {
        // With 100 bytes left and entries of at least 16, a count of 7 is refused. This bounds the
        // memory that parse() reserves from a count before it has read the entries.
        const qint64 value = number();
        if (value < 0 || value > (m_end - m_at) / entrySize) {
            m_ok = false;
            return 0;
        }
        return int(value);
    }
    QByteArray bytes()
    {
        // A bad length makes count() return 0 and clear m_ok, so that take() fails too and the
        // result is empty.
        const int size = count(1);
        return take(size) ? QByteArray(m_at - size, size) : QByteArray();
    }
    VCardSnapshot::Signature signature()
    {
        VCardSnapshot::Signature value;
        value.size = number();
        value.modified = number();
        value.changed = number();
        value.inode = quint64(number());
        value.device = quint64(number());
        return value;
    }

private:
    bool take(qint64 size)
    {
        // Compares with the bytes left instead of adding to m_at first, which could form a pointer
        // beyond the data.
        if (!m_ok || size > m_end - m_at) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }

    const char *m_at;
    const char *const m_end;
    bool m_ok = true;
};

/** The signature of the folder @p path, as VCardSnapshot gives it for files; size -1 when it is no folder. */
VCardSnapshot::Signature folderSignature(const QString &path)
{
    struct stat status;
    // lstat() does not follow links, so a link in the folder's place counts as no folder, just as
    // O_NOFOLLOW makes isCurrent() refuse it.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return VCardSnapshot::Signature();
    }
    return VCardSnapshot::signatureOf(status);
}

// save() uses this to work out the URI that a UID would have in the folder.
QString uriCollection(const VCardFolders &folders, const QString &folder)
{
    // As VCardIndex names a folder that lies in no configured place.
    const QStringList name = folders.collectionName(folder);
    return name.isEmpty() ? VCardUri::absoluteCollection(folder) : VCardUri::collection(name);
}
}

// Nothing is read here. load() or save() fills the state that urisInFile(), filesOf() and
// warningsBeside() search, so one of them has to come first.
VCardFolderIndex::VCardFolderIndex(const VCardFolders &folders)
    : m_folders(folders)
{
}

// Each list of configured places has its own index file, named by the first 20 of the 40
// hexadecimal digits of a hash. The order of the places counts. Should two lists share a name,
// parse() still tells them apart, as it compares the entries themselves.
QString VCardFolderIndex::filePath() const
{
    const QByteArray places = m_folders.entries().join(QLatin1Char('\n')).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(places, QCryptographicHash::Sha1).toHex().left(20);
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + IndexFolder + QString::fromLatin1(hash) + IndexSuffix;
}

// Has one path per configured entry, in the same order; serialized() pairs the two lists by
// position.
QStringList VCardFolderIndex::canonicalEntries() const
{
    QStringList canonical;
    for (const QString &entry : m_folders.entries()) {
        canonical.append(VCardFolders::canonical(entry));
    }
    return canonical;
}

// True only if the file was read completely and the folders still match it. parse() must run
// first, since isCurrent() compares what it stored. On failure the folder states are dropped, so
// that no lookup finds cards in them.
bool VCardFolderIndex::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    if (!parse(file.readAll())) {
        qCDebug(LUMO_PEOPLE_VCARD) << "Ignoring the damaged or outdated folder index" << file.fileName();
        m_folderStates.clear();
        return false;
    }
    if (!isCurrent()) {
        qCDebug(LUMO_PEOPLE_VCARD) << "The vCard folders changed since their index" << file.fileName() << "was written";
        m_folderStates.clear();
        return false;
    }
    return true;
}

bool VCardFolderIndex::isCurrent() const
{
    // Notices a configured path that now leads to another folder, for instance through a changed
    // link, before any file is checked.
    if (canonicalEntries() != m_canonicalEntries) {
        return false;
    }
    // The status calls dominate; spread over threads, they take a fraction of the time.
    struct Part {
        const Folder *folder;
        int begin;
        int end;
    };
    // The parts point into m_folderStates. That holds because blockingMapped() returns only when
    // every part is done, and nothing changes the vector meanwhile.
    QVector<Part> parts;
    for (const Folder &folder : m_folderStates) {
        int begin = 0;
        // The body runs at least once, so a folder without files still gets a part, 0 to 0, in
        // which its own signature is checked. A folder of 10000 files gives 0 to 4096, 4096 to
        // 8192 and 8192 to 10000.
        do {
            const int end = int(qMin(qint64(begin) + FilesPerPart, qint64(folder.files.size())));
            parts.append({&folder, begin, end});
            begin = end;
        } while (begin < folder.files.size());
    }
    // A function object that names its result, as Qt Concurrent needs.
    const std::function<bool(const Part &)> check = [](const Part &part) {
        return isCurrent(*part.folder, part.begin, part.end);
    };
    const QVector<bool> current = QtConcurrent::blockingMapped<QVector<bool>>(parts, check);
    return !current.contains(false);
}

// Checks one part, on a thread of the pool. It is given all it needs and touches no member, so
// parts can run side by side.
bool VCardFolderIndex::isCurrent(const Folder &folder, int begin, int end)
{
    // The folder itself, then its files relative to it: no path is built per file.
    const int handle = ::open(QFile::encodeName(folder.path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) {
        return false;
    }
    struct stat status;
    // Adding, removing or renaming a file changes the folder's own modification time, so checking
    // the recorded names is enough and no new listing is needed.
    bool same = ::fstat(handle, &status) == 0 && VCardSnapshot::signatureOf(status) == folder.signature;
    for (int i = begin; same && i < end; ++i) {
        const File &file = folder.files.at(i);
        // A link put in place of a file is not followed and fails the test for a regular file. The
        // loop ends by its condition and not by a return, so the handle is closed on every path.
        same = ::fstatat(handle, file.name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)
            && VCardSnapshot::signatureOf(status) == file.signature;
    }
    ::close(handle);
    return same;
}

// Writes an index only if the folders, their listing and the given index agree; otherwise it
// returns false before changing any member. A failed write also returns false, but by then the new
// state is held in memory.
bool VCardFolderIndex::save(const VCardIndex &index, const QHash<QString, QString> &warnings)
{
    // The folders' versions are taken before the listing the index is compared with: a
    // change after them shows in their versions, one before them in the listing.
    const VCardFolders::Listing before = m_folders.list();
    QVector<Folder> folders;
    QStringList uriCollections;
    QHash<QString, int> folderAt;
    // folders, uriCollections and the numbers in folderAt share their positions.
    for (const QString &path : before.folders) {
        folderAt.insert(path, folders.size());
        folders.append({path, folderSignature(path), {}});
        uriCollections.append(uriCollection(m_folders, path));
    }
    const VCardFolders::Listing listing = m_folders.list();
    // Two equal listings show that no folder or file came or went between them. The equal file
    // count, with hasFile() below, ensures that the index covers what was listed.
    if (!listing.unreadable.isEmpty() || listing.folders != before.folders || listing.files != before.files
        || index.fileCount() != listing.files.size()) {
        return false;
    }
    QSet<QByteArray> unselectable;
    for (const QString &path : listing.files) {
        VCardSnapshot::Signature signature;
        const int slash = path.lastIndexOf(Separator);
        const auto folder = folderAt.constFind(path.left(slash));
        // A file whose folder is not among the listed ones could not be checked through that
        // folder later, so no index is written at all.
        if (!index.hasFile(path, &signature) || folder == folderAt.cend()) {
            return false;
        }
        // This reference stays valid because folders no longer grows in this loop.
        Folder &state = folders[*folder];
        const QString &collection = uriCollections.at(*folder);
        const QVector<VCardIndex::Card> cards = index.cards(path);
        // The signature is the one the index holds from reading the file, not a fresh one: a
        // change since then makes the written index outdated instead of hiding it. The name is
        // kept in the encoding that fstatat() needs.
        File file{QFile::encodeName(path.mid(slash + 1)), signature, {}};
        for (const VCardIndex::Card &card : cards) {
            const QByteArray uri = card.uri.toUtf8();
            // Decides whether reading this file alone would give the card the same URI. A card
            // with a contentUid is ruled out at once; one named by its UID passes for now, until
            // the second pass below.
            bool selectable = card.contentUid.isEmpty();
            // A card named by its file (its URI has no query: VCardUri) though it has a UID
            // shares that UID with the card named by it.
            if (selectable && !card.uri.contains(QLatin1Char('?'))) {
                const QString uid = VCardNaming::uid(card.text.text());
                // Without a UID the card must be the only one in its file to be selectable.
                selectable = uid.isEmpty() && cards.size() == 1;
                if (!uid.isEmpty()) {
                    // Say a.vcf holds the card named by UID X and b.vcf another card with X, named
                    // by its file. Neither can be selected: the URI for X is noted here for the
                    // card in a.vcf.
                    unselectable.insert(VCardUri::forUid(collection, uid).toUtf8());
                }
            } else if (!selectable) {
                const QString uid = VCardNaming::uid(card.text.text());
                if (!uid.isEmpty()) {
                    unselectable.insert(VCardUri::forUid(collection, uid).toUtf8());
                }
            }
            file.cards.append({uri, selectable});
        }
        state.files.append(file);
    }
    // A second pass is needed because the file that rules out a URI may come after the file
    // holding the card of that URI.
    for (Folder &folder : folders) {
        for (File &file : folder.files) {
            for (Card &card : file.cards) {
                card.selectable = card.selectable && !unselectable.contains(card.uri);
            }
        }
    }
    // Set before writing, as serialized() reads these members. The lookups can use them even if
    // the file cannot be written.
    m_canonicalEntries = canonicalEntries();
    m_folderStates = folders;
    m_warnings = warnings;

    const QString path = filePath();
    // Writes to a temporary file that commit() renames, so a failure on the way leaves an earlier
    // index whole.
    QSaveFile saved(path);
    // The conditions run from left to right: the folder is made before the file is opened, and the
    // permissions are narrowed to the owner before any content is written.
    if (!QDir().mkpath(path.left(path.lastIndexOf(Separator))) || !saved.open(QIODevice::WriteOnly)
        || !saved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || saved.write(serialized()) < 0 || !saved.commit()) {
        qCDebug(LUMO_PEOPLE_VCARD) << "Cannot write the folder index" << path << saved.errorString();
        return false;
    }
    return true;
}

// parse() reads the same values in the same order, so the two must be changed together. Needs
// m_canonicalEntries to be as long as the configured entries, which save() has just ensured.
QByteArray VCardFolderIndex::serialized() const
{
    Writer writer;
    writer.data.append(Magic);
    writer.number(FormatVersion);
    const QStringList entries = m_folders.entries();
    writer.number(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        writer.bytes(entries.at(i).toUtf8());
        writer.bytes(m_canonicalEntries.at(i).toUtf8());
    }
    writer.number(m_warnings.size());
    // The hash gives its entries in no fixed order; parse() puts them into a hash again, so the
    // order carries no meaning.
    for (auto warning = m_warnings.cbegin(); warning != m_warnings.cend(); ++warning) {
        writer.bytes(warning.key().toUtf8());
        writer.bytes(warning.value().toUtf8());
    }
    writer.number(m_folderStates.size());
    for (const Folder &folder : m_folderStates) {
        writer.bytes(folder.path.toUtf8());
        writer.signature(folder.signature);
        writer.number(folder.files.size());
        for (const File &file : folder.files) {
            writer.bytes(file.name);
            writer.signature(file.signature);
            writer.number(file.cards.size());
            for (const Card &card : file.cards) {
                writer.bytes(card.uri);
                writer.number(card.selectable ? 1 : 0);
            }
        }
    }
    return writer.data;
}

// Replaces the folder states and warnings only once the whole file has proved readable;
// m_canonicalEntries is overwritten on the way.
bool VCardFolderIndex::parse(const QByteArray &data)
{
    if (!data.startsWith(Magic)) {
        return false;
    }
    const QByteArray body = data.mid(Magic.size());
    Reader reader(body);
    if (reader.number() != FormatVersion) {
        return false;
    }
    // Smallest entries: a byte string is its length; a signature five numbers.
    constexpr qint64 Number = sizeof(qint64);
    const QStringList entries = m_folders.entries();
    // Each entry is two byte strings, so at least 16 bytes.
    const int entryCount = reader.count(2 * Number);
    m_canonicalEntries.clear();
    bool sameEntries = entryCount == entries.size();
    for (int i = 0; i < entryCount && reader.ok(); ++i) {
        // With more entries in the file than configured, sameEntries is false from the start and
        // at(i) is never reached. After a difference the first string is no longer read and the
        // following values are out of step, which does no harm: the result is false whatever they
        // are.
        sameEntries = sameEntries && QString::fromUtf8(reader.bytes()) == entries.at(i);
        m_canonicalEntries.append(QString::fromUtf8(reader.bytes()));
    }
    QHash<QString, QString> warnings;
    const int warningCount = reader.count(2 * Number);
    for (int i = 0; i < warningCount && reader.ok(); ++i) {
        const QString path = QString::fromUtf8(reader.bytes());
        warnings.insert(path, QString::fromUtf8(reader.bytes()));
    }
    // At least 56 bytes per folder: the length of its path, five numbers of the signature and the
    // count of its files. A file entry has the same minimum, with its name and the count of its
    // cards.
    QVector<Folder> folders(reader.count(7 * Number));
    for (Folder &folder : folders) {
        folder.path = QString::fromUtf8(reader.bytes());
        folder.signature = reader.signature();
        folder.files.resize(reader.count(7 * Number));
        for (File &file : folder.files) {
            file.name = reader.bytes();
            file.signature = reader.signature();
            file.cards.resize(reader.count(2 * Number));
            for (Card &card : file.cards) {
                card.uri = reader.bytes();
                card.selectable = reader.number() == 1;
            }
        }
    }
    // One check covers all the reading above, since a failed reader stays failed and returns zeros
    // and empty strings. Bytes left over at the end also mean that the file is not what
    // serialized() wrote.
    if (!reader.ok() || !reader.atEnd() || !sameEntries) {
        return false;
    }
    m_folderStates = folders;
    m_warnings = warnings;
    return true;
}

// Takes the canonical path apart at its last slash, as save() did. A known file without cards
// gives true and an empty list; for an unknown file the result is false and the list is left as it
// was.
bool VCardFolderIndex::urisInFile(const QString &path, QStringList *uris) const
{
    const int slash = path.lastIndexOf(Separator);
    const QString folderPath = path.left(slash);
    const QByteArray name = QFile::encodeName(path.mid(slash + 1));
    for (const Folder &folder : m_folderStates) {
        if (folder.path != folderPath) {
            continue;
        }
        for (const File &file : folder.files) {
            if (file.name == name) {
                uris->clear();
                for (const Card &card : file.cards) {
                    uris->append(QString::fromUtf8(card.uri));
                }
                return true;
            }
        }
    }
    return false;
}

// False means that a wanted card cannot be read by its file alone; the list may then be partly
// filled and must not be used. A URI the index does not know adds no file and does not make the
// result false.
bool VCardFolderIndex::filesOf(const QStringList &uris, QStringList *files) const
{
    QSet<QByteArray> wanted;
    for (const QString &uri : uris) {
        wanted.insert(uri.toUtf8());
    }
    files->clear();
    // A lookup needs a few URIs: one pass over the cards costs less than a table of them.
    for (const Folder &folder : m_folderStates) {
        for (const File &file : folder.files) {
            for (const Card &card : file.cards) {
                if (!wanted.contains(card.uri)) {
                    continue;
                }
                if (!card.selectable) {
                    return false;
                }
                const QString path = folder.path + Separator + QFile::decodeName(file.name);
                // Several wanted cards may share a file, which is listed once.
                if (!files->contains(path)) {
                    files->append(path);
                }
            }
        }
    }
    return true;
}

// Gives the stored warnings of all files except the given ones, matched by their exact paths. The
// lines come in no fixed order, as they are kept in a hash.
QStringList VCardFolderIndex::warningsBeside(const QStringList &files) const
{
    QStringList lines;
    for (auto warning = m_warnings.cbegin(); warning != m_warnings.cend(); ++warning) {
        if (!files.contains(warning.key())) {
            lines.append(warning.value());
        }
    }
    return lines;
}
