#include "vcardfolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

#include <dirent.h>

const QLatin1String VCardFolders::PathVariable("LUMOPEOPLE_VCARD_PATH");

namespace
{
const QLatin1String DefaultFolderName("/contacts");
const QLatin1String VCardSuffix(".vcf");
const QChar HiddenMarker = QLatin1Char('.');

bool isConfiguredFile(const QString &entry)
{
    const QFileInfo info(entry);
    return info.exists() ? !info.isDir() : VCardFolders::isVCardFileName(info.fileName());
}

bool isReadableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isReadable() && info.isExecutable();
}
}

VCardFolders::VCardFolders(const QStringList &entries)
{
    for (const QString &entry : entries) {
        if (!entry.isEmpty()) {
            m_entries.append(QDir::cleanPath(QDir::current().absoluteFilePath(entry)));
        }
    }
    m_entries.removeDuplicates();
}

VCardFolders VCardFolders::fromEnvironment()
{
    const QString configured = qEnvironmentVariable(PathVariable.data());
    if (!configured.isEmpty()) {
        return VCardFolders(configured.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    }
    return VCardFolders({QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + DefaultFolderName});
}

QStringList VCardFolders::entries() const
{
    return m_entries;
}

QString VCardFolders::firstFolder() const
{
    for (const QString &entry : m_entries) {
        if (!isConfiguredFile(entry)) {
            return entry;
        }
    }
    return QString();
}

bool VCardFolders::isVCardFileName(const QString &fileName)
{
    return !fileName.startsWith(HiddenMarker) && fileName.endsWith(VCardSuffix, Qt::CaseInsensitive);
}

VCardFolders::Listing VCardFolders::list() const
{
    Listing listing;
    // Files linked from outside the configured places are not ours to read.
    const auto addFolder = [this, &listing](const QString &folder) {
        if (!isReadableFolder(folder)) {
            listing.unreadable.append(folder);
            return false;
        }
        listing.folders.append(folder);
        // One pass over the entries: the entry type spares a status call for every plain file.
        DIR *const dir = opendir(QFile::encodeName(folder).constData());
        if (!dir) {
            return true;
        }
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : QString(folder + QLatin1Char('/'));
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == HiddenMarker.toLatin1()) {
                continue;
            }
            const QString name = QFile::decodeName(entry->d_name);
            if (!isVCardFileName(name)) {
                continue;
            }
            const QString file = prefix + name;
            if (entry->d_type == DT_REG) {
                listing.files.append(file);
            } else if (entry->d_type == DT_LNK) {
                if (contains(file)) {
                    listing.files.append(file);
                }
            } else if (entry->d_type == DT_UNKNOWN) {
                const QFileInfo info(file);
                if (info.isFile() && (!info.isSymLink() || contains(file))) {
                    listing.files.append(file);
                }
            }
        }
        closedir(dir);
        return true;
    };
    for (const QString &entry : m_entries) {
        const QFileInfo info(entry);
        if (!info.exists()) {
            continue;
        }
        if (!info.isDir()) {
            if (contains(entry)) {
                listing.files.append(entry);
                // The folder shows a file replaced by rename, which a watch on the file misses.
                listing.folders.append(info.absolutePath());
            }
            continue;
        }
        if (!addFolder(entry)) {
            continue;
        }
        QDirIterator collections(entry, QDir::Dirs | QDir::NoDotAndDotDot);
        while (collections.hasNext()) {
            const QString collection = collections.next();
            // A collection linked from elsewhere lies outside the folder.
            if (!collections.fileInfo().isSymLink()
                || collections.fileInfo().canonicalFilePath().startsWith(info.canonicalFilePath() + QLatin1Char('/'))) {
                addFolder(collection);
            }
        }
    }
    listing.files.removeDuplicates();
    listing.folders.removeDuplicates();
    return listing;
}

bool VCardFolders::contains(const QString &path) const
{
    const QFileInfo info(path);
    if (!info.isAbsolute() || QDir::cleanPath(path) != path || !isVCardFileName(info.fileName())) {
        return false;
    }
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile()) {
        return false;
    }
    for (const QString &entry : m_entries) {
        const QString root = QFileInfo(entry).canonicalFilePath();
        if (root.isEmpty()) {
            continue;
        }
        if (root == canonical) {
            return isConfiguredFile(entry);
        }
        if (!canonical.startsWith(root + QLatin1Char('/')) || !path.startsWith(entry + QLatin1Char('/'))) {
            continue;
        }
        // A file of the folder or of one of its collections, neither of them hidden.
        const QStringList parts = canonical.mid(root.size() + 1).split(QLatin1Char('/'));
        const QStringList given = path.mid(entry.size() + 1).split(QLatin1Char('/'));
        const auto hidden = [](const QStringList &names) {
            return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
                return name.startsWith(HiddenMarker);
            });
        };
        if (parts.size() <= 2 && given.size() <= 2 && !hidden(parts) && !hidden(given)) {
            return true;
        }
    }
    return false;
}
