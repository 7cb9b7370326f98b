#include "databaseaccess.h"

#include "toolerror.h"

#include <global.h>
#include <personmanager.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
const QString s_defaultLocation = QStringLiteral("/orvel/persondb");
// SQLite opens this name as a database of its own in memory, and no file is touched.
const QString s_inMemory = QStringLiteral(":memory:");
// Every SQLite database file starts with it; an empty file is a database yet to be set up.
const QByteArray s_sqliteHeader = QByteArrayLiteral("SQLite format 3\0");

/** Why the file at @p path cannot hold a person database, or a null string. */
QString unusableReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("it is a folder");
    }
    if (!info.exists()) {
        return info.absoluteDir().exists() ? QString() : QStringLiteral("its folder %1 does not exist").arg(quotedText(info.absolutePath()));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    const QByteArray start = file.read(s_sqliteHeader.size());
    return start.isEmpty() || start == s_sqliteHeader ? QString() : QStringLiteral("it is not an SQLite database");
}
}

DatabaseAccess::DatabaseAccess(const QString &path)
    : m_path(path)
    , m_file(path.isEmpty() ? defaultPath() : path)
{
}

QString DatabaseAccess::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + s_defaultLocation;
}

bool DatabaseAccess::open(Use use) const
{
    // The default database's folder is the library's to create.
    const QString reason = m_path.isEmpty() && !QFileInfo::exists(m_file) ? QString() : unusableReason(m_file);
    if (!reason.isNull()) {
        reportError(ExitStatus::Refused, QStringLiteral("cannot use the person database %1: %2").arg(quotedText(m_file), reason));
        return false;
    }
    if (use == Use::Read && !QFileInfo::exists(m_file)) {
        PersonManager::instance(s_inMemory);
        return true;
    }
    PersonManager::instance(m_path);
    return true;
}

QString DatabaseAccess::merge(const QStringList &uris) const
{
    const QString personUri = Orvel::mergeContacts(uris);
    if (personUri.isNull()) {
        QStringList quoted;
        for (const QString &uri : uris) {
            quoted.append(quotedText(uri));
        }
        reportError(ExitStatus::Refused, QStringLiteral("the person database refused to merge %1").arg(quoted.join(QLatin1Char(' '))));
    }
    return personUri;
}

bool DatabaseAccess::unmerge(const QString &uri) const
{
    if (!Orvel::unmergeContact(uri)) {
        reportError(ExitStatus::Refused, QStringLiteral("the person database refused to unmerge %1").arg(quotedText(uri)));
        return false;
    }
    return true;
}
