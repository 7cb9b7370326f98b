// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef LUMOPEOPLE_DATABASEACCESS_H
#define LUMOPEOPLE_DATABASEACCESS_H

#include <LumoPeople/personmanager.h>

#include <QStringList>

#include <functional>

/**
 * The person database as the tool uses it: chosen once per run, never created by a
 * command that only reads, and refused with one line when it cannot serve the command.
 * A change waits for another program's lock for a few seconds, saying so, not silently
 * for as long as the library would.
 */
class DatabaseAccess
{
public:
    enum class Use {
        Read, ///< a database that does not exist yet stays so; an empty one in memory stands in for it
        Write, ///< the database is created when it does not exist yet
    };

    /** The database at @p path, or the user's default one for an empty path. */
    explicit DatabaseAccess(const QString &path);

    /** The user's default database, in the generic data location. */
    static QString defaultPath();

    /**
     * Makes the database the person database of this process, for @p use. False, after
     * printing why, when it cannot serve: its folder is missing, it is a folder itself,
     * or it is no person database.
     */
    bool open(Use use) const;

    /** Merges @p uris into one person; its URI, or a null string after printing why not. */
    QString merge(const QStringList &uris) const;

    /** Dissolves the person or takes the contact @p uri out of its person; false after printing why not. */
    bool unmerge(const QString &uri) const;

    /** Declares every one of @p contactUris a different person from every one of @p otherContactUris, all or none; false after printing why not. */
    bool recordDistinct(const QStringList &contactUris, const QStringList &otherContactUris) const;

    /**
     * Whether the library's last query of the stored persons succeeded; false after
     * printing why not. Call after loading the catalog: a database that opened but
     * cannot be read is damaged, and its persons would show as unmerged contacts.
     */
    bool checkRead() const;

    /** One line for the user saying why the library's last use of the database failed; a null string when it did not. */
    QString lastFailureText() const;

private:
    /** One line for the user saying what @p failure means. */
    QString failureText(PersonManager::Failure failure) const;
    /**
     * Runs @p attempt, a change of the database, waiting for another program's lock
     * briefly and then, after a note, for a few seconds; false after printing why it failed.
     */
    bool change(const std::function<bool()> &attempt) const;

    /** The path as given, empty for the default database. */
    const QString m_path;
    /** The path of the file, for messages. */
    const QString m_file;
};

#endif
