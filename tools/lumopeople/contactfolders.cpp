/*
 * Turns the configured vCard path into a list of absolute entries and derives from it where a new
 * contact goes and why nothing was read. entries() is the base of both answers. It reads the
 * environment afresh on each call and keeps no state, so relative entries follow the working
 * directory of that moment.
 */
#include "contactfolders.h"

#include "toolerror.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

const QString ContactFolders::PathVariable = QStringLiteral("LUMOPEOPLE_VCARD_PATH");

namespace
{
const QString s_defaultFolderName = QStringLiteral("/contacts");
const QString s_vcardSuffix = QStringLiteral(".vcf");
const QChar s_pathSeparator = QLatin1Char(':');

// As the vCard source decides it: an existing entry is a file unless it is a folder, a
// missing one is a file when its name says so.
bool isFileEntry(const QString &entry)
{
    const QFileInfo info(entry);
    // A missing "new.vcf" or "NEW.VCF" counts as a file and a missing "new" as a folder, while an
    // existing folder called "old.vcf" stays a folder.
    return info.exists() ? !info.isDir() : entry.endsWith(s_vcardSuffix, Qt::CaseInsensitive);
}

QString quotedList(const QStringList &paths)
{
    QStringList quoted;
    for (const QString &path : paths) {
        quoted.append(quotedText(path));
    }
    return quoted.join(QStringLiteral(", "));
}
}

QStringList ContactFolders::entries()
{
    const QString configured = qEnvironmentVariable(qPrintable(PathVariable));
    // An empty variable counts as unset. A value of ":" alone is not empty, so it gives no entries
    // and not the default folder.
    const QStringList given = configured.isEmpty() ? QStringList{defaultFolder()} : configured.split(s_pathSeparator, Qt::SkipEmptyParts);
    QStringList result;
    for (const QString &entry : given) {
        // Cleaning comes before removeDuplicates(), which compares plain text: in /home/u,
        // "cards/" and "./cards" both become "/home/u/cards" and one of them goes.
        result.append(QDir::cleanPath(QDir::current().absoluteFilePath(entry)));
    }
    result.removeDuplicates();
    return result;
}

QString ContactFolders::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + s_defaultFolderName;
}

QString ContactFolders::contactFolder()
{
    const QStringList all = entries();
    const auto found = std::find_if(all.cbegin(), all.cend(), [](const QString &entry) {
        // A folder that does not exist yet qualifies too, so callers cannot take the result as
        // existing.
        return !isFileEntry(entry);
    });
    return found == all.cend() ? QString() : *found;
}

QStringList ContactFolders::collections(const QString &folder)
{
    // QDir leaves hidden entries out unless asked for them.
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString ContactFolders::emptyStateText()
{
    const QStringList all = entries();
    QStringList existing;
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(existing), [](const QString &entry) {
        return QFileInfo::exists(entry);
    });
    if (!existing.isEmpty()) {
        return QStringLiteral("the address book is empty: no contact cards in %1").arg(quotedList(existing));
    }
    if (qEnvironmentVariableIsEmpty(qPrintable(PathVariable))) {
        return QStringLiteral("no contact folders: %1 is not set and the default folder $XDG_DATA_HOME/contacts (%2) does not exist")
            .arg(PathVariable, quotedText(defaultFolder()));
    }
    return QStringLiteral("no contact folders: nothing that %1 names exists (%2)").arg(PathVariable, quotedList(all));
}
