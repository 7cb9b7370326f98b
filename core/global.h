// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_GLOBAL_H
#define ORVEL_GLOBAL_H

#include <LumoPeople/lumopeople_export.h>

#include <QString>
#include <QStringList>

namespace Orvel
{
/** Merges @p ids into one person in the default person database; its URI, or a null string. */
LUMOPEOPLE_EXPORT QString mergeContacts(const QStringList &ids);

/** Dissolves a person or takes a contact out of its person in the default person database. */
LUMOPEOPLE_EXPORT bool unmergeContact(const QString &id);

/**
 * Whether @p id is a person URI: it begins with "orvel://". Any other identifier is a
 * contact URI. A person URI may still name no stored person.
 */
LUMOPEOPLE_EXPORT bool isPersonUri(const QString &id);

/** The icon theme name for a presence string ("available" → "user-online", ...). */
LUMOPEOPLE_EXPORT QString iconNameForPresenceString(const QString &presence);

/** The sort rank of a presence string; lower ranks sort first. */
LUMOPEOPLE_EXPORT int presenceSortPriority(const QString &presence);
}

#endif
