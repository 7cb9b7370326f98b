// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardfolders.h"

#include "vcardfilewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

// Turns the configured places into canonical paths and walks them with one directory pass per
// folder. The configured entries are kept only as absolute text; each query resolves them again
// through realpath, so a link re-pointed or a folder created later counts from the next call on.
// roots() gives the existing places to list() and contains(), while namedFolders() also keeps
// missing ones, because the names in contact URIs depend on their order. The search goes one level
// below a configured folder and no deeper.
const QLatin1String VCardFolders::PathVariable("LUMOPEOPLE_VCARD_PATH");

namespace
{
const QLatin1String DefaultFolderName("/contacts");
const QLatin1String VCardSuffix(".vcf");
const QChar HiddenMarker = QLatin1Char('.');
const QChar Separator = QLatin1Char('/');
const QLatin1Char OrdinalSeparator('-');

enum class EntryType { File, Folder, HiddenFile, Other };

/** The type of @p entry of a listing of @p path, without following a symbolic link. */
EntryType typeOf(const dirent *entry, const QString &path)
{
    // A symbolic link is reported as DT_LNK and so ends as Other, which keeps links inside a
    // folder out of the listing.
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
        // File systems that do not tell the type in the listing.
        struct stat status;
        // An entry may vanish between the listing and this call; it then counts as Other and is
        // passed over.
        if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
            return EntryType::Other;
        }
        // DT_LNK stands here for everything that is neither a plain file nor a folder; the return
        // below turns it into Other.
        type = S_ISREG(status.st_mode) ? DT_REG : S_ISDIR(status.st_mode) ? DT_DIR : DT_LNK;
    }
    return type == DT_REG ? EntryType::File : type == DT_DIR ? EntryType::Folder : EntryType::Other;
}

/**
 * Calls @p found with the path and type of every entry of @p folder that is not hidden,
 * and of every hidden plain file; false when @p folder cannot be listed. One pass: the
 * entry type spares a status call for every plain file.
 */
template<typename Found>
bool forEachEntry(const QString &folder, Found found)
{
    // The deleter closes the handle on every way out, and unique_ptr does not call it for the null
    // of a failed opendir().
    const std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
    if (!dir) {
        return false;
    }
    // Only the root folder "/" ends with a separator in canonical form; adding another would give
    // "//name", which no canonical path equals.
    const QString prefix = folder.endsWith(Separator) ? folder : QString(folder + Separator);
    while (const dirent *entry = ::readdir(dir.get())) {
        const QString path = prefix + QFile::decodeName(entry->d_name);
        // This test also drops "." and "..", which readdir() returns like any other entry. Hidden
        // folders reach neither branch.
        if (entry->d_name[0] != HiddenMarker.toLatin1()) {
            found(path, typeOf(entry, path));
        } else if (typeOf(entry, path) == EntryType::File) {
            found(path, EntryType::HiddenFile);
        }
    }
    return true;
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(Separator) + 1);
}

QString parentOf(const QString &path)
{
    // "/home/a" gives "/home"; "/a" has its slash at 0 and gives "/", as does "/" itself, so
    // climbing never yields an empty path.
    const int slash = path.lastIndexOf(Separator);
    return slash <= 0 ? QString(Separator) : path.left(slash);
}
}

VCardFolders::VCardFolders(const QStringList &entries)
{
    for (const QString &entry : entries) {
        // An empty entry would otherwise become the working directory.
        if (!entry.isEmpty()) {
            // Not cleaned: ".." after a symbolic link is resolved by the system, not by the text.
            m_entries.append(QDir::current().absoluteFilePath(entry));
        }
    }
    // This compares text only: "/a" and a link to it both stay, and roots() and namedFolders()
    // merge them by canonical path.
    m_entries.removeDuplicates();
}

VCardFolders VCardFolders::fromEnvironment()
{
    // A variable holding only colons is not empty, so it gives a list without places rather than
    // the default folder.
    const QString configured = qEnvironmentVariable(PathVariable.data());
    if (!configured.isEmpty()) {
        return VCardFolders(configured.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    }
    return VCardFolders({defaultFolder()});
}

QString VCardFolders::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + DefaultFolderName;
}

QStringList VCardFolders::entries() const
{
    return m_entries;
}

QString VCardFolders::canonical(const QString &path)
{
    // Given a null buffer, realpath() allocates the result with malloc(), hence std::free. It
    // returns null for any failure, such as a missing part or a loop of links, and that becomes
    // the empty string.
    const std::unique_ptr<char, void (*)(void *)> resolved(::realpath(QFile::encodeName(path).constData(), nullptr), std::free);
    return resolved ? QFile::decodeName(resolved.get()) : QString();
}

QVector<VCardFolders::Root> VCardFolders::roots() const
{
    QVector<Root> roots;
    QStringList seen;
    for (const QString &entry : m_entries) {
        const QString path = canonical(entry);
        struct stat status;
        // The path can disappear after it was resolved, so a failing stat() skips the place just
        // as a missing one is skipped.
        if (path.isEmpty() || seen.contains(path) || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
            continue;
        }
        seen.append(path);
        // The name is checked on the resolved path: a configured link "x.vcf" leading to "y.txt"
        // is no place to read, while a link "x" leading to "y.vcf" is one.
        if (S_ISDIR(status.st_mode)) {
            roots.append({path, false});
        } else if (S_ISREG(status.st_mode) && isVCardFileName(fileName(path))) {
            roots.append({path, true});
        }
    }
    return roots;
}

QString VCardFolders::firstFolder() const
{
    for (const QString &entry : m_entries) {
        const QFileInfo info(entry);
        // An existing place is judged by its type, so a folder called "x.vcf" counts as a folder.
        // A missing one can be judged only by its name. The entry is returned as configured, not
        // canonical.
        if (info.exists() ? info.isDir() : !isVCardFileName(info.fileName())) {
            return entry;
        }
    }
    return QString();
}

QVector<VCardFolders::NamedFolder> VCardFolders::namedFolders() const
{
    // Works in configured order, since both the ordinals and the first match in collectionName()
    // depend on it. Reordering the places can therefore change contact URIs.
    QVector<NamedFolder> named;
    QSet<QString> taken;
    for (const QString &entry : m_entries) {
        QString path = canonical(entry);
        bool file = false;
        if (path.isEmpty()) {
            // A place missing now keeps its name, so that the folders after it keep theirs.
            path = QDir::cleanPath(entry);
            file = isVCardFileName(fileName(path));
        } else {
            file = !QFileInfo(path).isDir();
            if (file && !isVCardFileName(fileName(path))) {
                // No place to read, as in roots().
                continue;
            }
        }
        const QString folder = file ? parentOf(path) : path;
        const auto same = std::find_if(named.begin(), named.end(), [&folder](const NamedFolder &candidate) {
            return candidate.path == folder;
        });
        if (same != named.end()) {
            // With "/c/a.vcf" configured before "/c", the folder is first entered without
            // collections and gains them here, keeping its position and name.
            same->withCollections = same->withCollections || !file;
            continue;
        }
        const QString ownName = folder == QString(Separator) ? folder : fileName(folder);
        QString name = ownName;
        // With folders named "contacts-2", "contacts" and "contacts" in this order, the third
        // finds "contacts" taken, tries "contacts-2", finds that taken as well and becomes
        // "contacts-3".
        for (int ordinal = 2; taken.contains(name); ++ordinal) {
            name = ownName + OrdinalSeparator + QString::number(ordinal);
        }
        taken.insert(name);
        named.append({folder, name, !file});
    }
    return named;
}

QStringList VCardFolders::collectionName(const QString &folder) const
{
    // The first entry that matches in either way wins. With "/c" configured before "/c/work", the
    // folder "/c/work" is named {"c", "work"}; in the opposite order it is {"work"}.
    const QString parent = parentOf(folder);
    for (const NamedFolder &named : namedFolders()) {
        if (named.path == folder) {
            return {named.name};
        }
        if (named.withCollections && named.path == parent) {
            return {named.name, fileName(folder)};
        }
    }
    return {};
}

bool VCardFolders::isVCardFileName(const QString &fileName)
{
    // "A.VCF" passes; a file called just ".vcf" is hidden and does not.
    return !fileName.startsWith(HiddenMarker) && fileName.endsWith(VCardSuffix, Qt::CaseInsensitive);
}

VCardFolders::Listing VCardFolders::list() const
{
    Listing listing;
    // The null pointer passed for a collection is what ends the descent: its subfolders are not
    // collected. Collections are gathered first and listed after the pass over their parent has
    // ended.
    const auto addFolder = [&listing](const QString &folder, QStringList *collections) {
        const bool listed = forEachEntry(folder, [&](const QString &path, EntryType type) {
            if (type == EntryType::File && isVCardFileName(fileName(path))) {
                listing.files.append(path);
            } else if (type == EntryType::Folder && collections) {
                collections->append(path);
            } else if (type == EntryType::HiddenFile && VCardFileWriter::isAbandoned(fileName(path))) {
                listing.abandoned.append(path);
            }
        });
        (listed ? listing.folders : listing.unreadable).append(folder);
    };
    for (const Root &root : roots()) {
        if (root.file) {
            listing.files.append(root.path);
            // The folder shows a file replaced by rename, which a watch on the file misses.
            listing.folders.append(parentOf(root.path));
            continue;
        }
        QStringList collections;
        addFolder(root.path, &collections);
        for (const QString &collection : qAsConst(collections)) {
            addFolder(collection, nullptr);
        }
    }
    // A configured file may lie in a configured folder.
    listing.files.removeDuplicates();
    listing.folders.removeDuplicates();
    return listing;
}

QStringList VCardFolders::collections(const QString &folder)
{
    QStringList collections;
    forEachEntry(folder, [&collections](const QString &path, EntryType type) {
        if (type == EntryType::Folder) {
            collections.append(path);
        }
    });
    // readdir() gives entries in no defined order, so the sort is what makes the result
    // repeatable.
    collections.sort();
    return collections;
}

bool VCardFolders::contains(const QString &path) const
{
    // Resolving to itself rules out links, ".." and doubled slashes anywhere in the path. A
    // missing file resolves to the empty string and fails here too.
    if (!isVCardFileName(fileName(path)) || canonical(path) != path) {
        return false;
    }
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // For the root "/c", "/c/a.vcf" matches by its folder and "/c/work/a.vcf" by its grandparent;
    // "/c/work/old/a.vcf" matches neither. A hidden collection is refused, but a hidden folder
    // that is itself configured is accepted.
    const QString folder = parentOf(path);
    const QString grandparent = parentOf(folder);
    for (const Root &root : roots()) {
        if (root.file ? root.path == path
                      : root.path == folder || (root.path == grandparent && !fileName(folder).startsWith(HiddenMarker))) {
            return true;
        }
    }
    return false;
}
