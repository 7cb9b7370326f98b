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

private:
    /** The path as given, empty for the default database. */
    const QString m_path;
    /** The path of the file, for messages. */
    const QString m_file;
};

#endif
