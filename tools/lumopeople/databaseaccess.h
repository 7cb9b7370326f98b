#ifndef LUMOPEOPLE_DATABASEACCESS_H
#define LUMOPEOPLE_DATABASEACCESS_H

#include <QStringList>

/**
 * The person database as the tool uses it: chosen once per run, never created by a
 * command that only reads, and refused with one line when it cannot serve the command.
 */
class DatabaseAccess
{
public:
    DatabaseAccess() = delete;

    enum class Use {
        Read, ///< a database that does not exist yet stays so; an empty one in memory stands in for it
        Write, ///< the database is created when it does not exist yet
    };

    /** The user's default database, in the generic data location. */
    static QString defaultPath();

    /**
     * Makes @p path (empty: the default database) the person database of this process,
     * for @p use. False, after printing why, when it cannot serve: its folder is missing,
     * it is a folder itself, or it is no person database.
     */
    static bool open(const QString &path, Use use);

    /** Merges @p uris into one person; its URI, or a null string after printing why not. */
    static QString merge(const QStringList &uris);

    /** Dissolves the person or takes the contact @p uri out of its person; false after printing why not. */
    static bool unmerge(const QString &uri);
};

#endif
