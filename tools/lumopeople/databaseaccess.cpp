// SPDX-License-Identifier: LGPL-2.1-or-later
#include "databaseaccess.h"

#include "toolerror.h"

#include <LumoPeople/personmanager.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{
// Wraps the library's process-wide person manager for a single run of the tool. open() comes
// first: it checks the path, then selects either the real database or an empty one in memory, and
// the other methods reach that choice through PersonManager::instance() without a path. The
// changes share one helper that tries, waits and tries again when the database is locked. Failures
// are read back from the manager and become one line of text, which is printed or returned to the
// caller.
const QString s_defaultLocation = QStringLiteral("/orvel/persondb");
// SQLite opens this name as a database of its own in memory, and no file is touched.
const QString s_inMemory = QStringLiteral(":memory:");
// A change first waits briefly for another program's lock; on a second try, after
// saying so, a few seconds.
constexpr int s_firstWaitMs = 250;
constexpr int s_patientWaitMs = 5000;

using Failure = PersonManager::Failure;

/** Why the file at @p path cannot hold a person database as far as the file system tells, or a null string. */
QString fileProblem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        return QStringLiteral("it is a folder");
    }
    // A missing file in an existing folder is no problem, since the database can still be created
    // there.
    if (!info.exists() && !info.absoluteDir().exists()) {
        return QStringLiteral("its folder %1 does not exist").arg(quotedText(info.absolutePath()));
    }
    return QString();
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
    const QString problem = m_path.isEmpty() ? QString() : fileProblem(m_file);
    if (!problem.isNull()) {
        reportError(ExitStatus::Refused, QStringLiteral("cannot use the person database %1: %2").arg(quotedText(m_file), problem));
        return false;
    }
    // Tested on the resolved path, so a missing default database is also replaced by the one in
    // memory. This must come before the manager gets the real path, or a command that only reads
    // could create the file.
    if (use == Use::Read && !QFileInfo::exists(m_file)) {
        PersonManager::instance(s_inMemory);
        return true;
    }
    // Gets the path as given, not m_file: an empty one leaves the choice of the default database,
    // and the creation of its folder, to the library.
    const PersonManager *const manager = PersonManager::instance(m_path);
    if (!manager->isUsable()) {
        reportError(ExitStatus::Refused, failureText(manager->databaseFailure()));
        return false;
    }
    return true;
}

QString DatabaseAccess::merge(const QStringList &uris) const
{
    QString personUri;
    // The result of change() is not needed: the lambda writes to personUri by reference, and a
    // null URI is both its sign of failure and what the caller gets.
    change([&] {
        personUri = PersonManager::instance()->mergeContacts(uris);
        return !personUri.isNull();
    });
    return personUri;
}

bool DatabaseAccess::unmerge(const QString &uri) const
{
    return change([&] {
        return PersonManager::instance()->unmergeContact(uri);
    });
}

bool DatabaseAccess::recordDistinct(const QStringList &contactUris, const QStringList &otherContactUris) const
{
    return change([&] {
        return PersonManager::instance()->recordDistinctContacts(contactUris, otherContactUris);
    });
}

bool DatabaseAccess::checkRead() const
{
    const Failure failure = PersonManager::instance()->lastFailure();
    if (failure == Failure::None) {
        return true;
    }
    // The file opened as a person database, so it is no other kind of file.
    reportError(ExitStatus::Refused, failure == Failure::Unusable ? QStringLiteral("cannot read the person database %1: it is damaged").arg(quotedText(m_file))
                                                                  : failureText(failure));
    return false;
}

QString DatabaseAccess::lastFailureText() const
{
    const Failure failure = PersonManager::instance()->lastFailure();
    return failure == Failure::None ? QString() : failureText(failure);
}

QString DatabaseAccess::failureText(Failure failure) const
{
    const PersonManager *const manager = PersonManager::instance();
    // None, or a value without a case, ends in the general message after the switch.
    switch (failure) {
    case Failure::None:
        break;
    case Failure::NotAPerson:
        return QStringLiteral("no person %1").arg(quotedText(manager->lastFailureUri()));
    case Failure::ContactInPerson:
        // The person's URI fills both places of %2, so the hint names the ID to merge with.
        return QStringLiteral("the contact %1 is already in %2 (merge %2 instead)").arg(quotedText(manager->lastFailureContact()), manager->lastFailureUri());
    case Failure::TooFewIds:
        return QStringLiteral("nothing to merge: the IDs name fewer than two persons");
    case Failure::NotAContactPair:
        return QStringLiteral("%1 cannot be declared distinct: it is a person or named twice").arg(quotedText(manager->lastFailureUri()));
    case Failure::Busy:
        return QStringLiteral("the person database %1 is busy (another program holds it)").arg(quotedText(m_file));
    case Failure::ReadOnly:
        return QStringLiteral("the person database %1 is read-only").arg(quotedText(m_file));
    case Failure::NotAPersonDatabase:
        return QStringLiteral("cannot use the person database %1: it is not a person database").arg(quotedText(m_file));
    case Failure::Unusable:
        return QStringLiteral("cannot use the person database %1: it is no database or it is damaged").arg(quotedText(m_file));
    case Failure::DiskFull:
        return QStringLiteral("cannot use the person database %1: the disk is full").arg(quotedText(m_file));
    }
    return QStringLiteral("the person database %1 failed").arg(quotedText(m_file));
}

// The attempt may run twice, so it must be repeatable and must overwrite what it left in captured
// variables. Only Busy leads to the second run; with another failure waiting would not help, and
// it is reported at once.
bool DatabaseAccess::change(const std::function<bool()> &attempt) const
{
    PersonManager *const manager = PersonManager::instance();
    // Set anew for each change, because an earlier one may have left the long timeout in place.
    manager->setBusyTimeout(s_firstWaitMs);
    if (attempt()) {
        return true;
    }
    if (manager->lastFailure() == Failure::Busy) {
        reportNote(QStringLiteral("waiting for the person database %1…").arg(quotedText(m_file)));
        manager->setBusyTimeout(s_patientWaitMs);
        if (attempt()) {
            return true;
        }
    }
    // Asked again here, because the second attempt may have failed for another reason than the
    // lock.
    reportError(ExitStatus::Refused, failureText(manager->lastFailure()));
    return false;
}
