#ifndef LUMOPEOPLE_STORECOMMANDS_H
#define LUMOPEOPLE_STORECOMMANDS_H

#include <QStringList>

/**
 * The commands that change something: merge and unmerge in the person database, add and
 * delete through the editable data sources. Each returns the tool's exit code and
 * reports a refusal as one line on standard error.
 */
class StoreCommands
{
public:
    /** Merges @p ids into one person and prints its URI. */
    static int merge(const QStringList &ids);
    /** Dissolves the person @p id, or takes the contact @p id out of its person. */
    static int unmerge(const QString &id);
    /** Creates a contact from NAME=VALUE arguments; a key starting with "all-" may repeat and makes a list. */
    static int add(const QStringList &assignments);
    /** Deletes the contact @p uri from the source that holds it. */
    static int remove(const QString &uri);
};

#endif
