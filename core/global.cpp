// SPDX-License-Identifier: LGPL-2.1-or-later
#include "global.h"

#include "personmanager.h"

#include <algorithm>
#include <iterator>

namespace
{
// Merging and unmerging are handed straight to the shared PersonManager instance. Icon names and
// sort ranks come from one static table of presence strings, reached through a single lookup, so
// both answers for a string stem from the same row.
struct Presence {
    QLatin1String name;
    QLatin1String iconName;
    int sortPriority;
};

// The presence strings that contacts report, in sort order.
const Presence s_presences[] = {
    {QLatin1String("available"), QLatin1String("user-online"), 0},
    {QLatin1String("busy"), QLatin1String("user-busy"), 1},
    {QLatin1String("dnd"), QLatin1String("user-busy"), 1},
    {QLatin1String("hidden"), QLatin1String("user-invisible"), 2},
    {QLatin1String("away"), QLatin1String("user-away"), 3},
    {QLatin1String("xa"), QLatin1String("user-away-extended"), 4},
    {QLatin1String("unknown"), QLatin1String("user-offline"), 5},
    {QLatin1String("offline"), QLatin1String("user-offline"), 6},
};
// Any other string, the empty one included, sorts after "offline".
const Presence s_unrecognisedPresence = {QLatin1String(), QLatin1String("user-offline"), 7};

// Compares exactly and case-sensitively: "away" finds rank 3, while "Away" gets the fallback row
// with rank 7. The returned reference points to static data, so it outlives the call.
const Presence &presenceFor(const QString &presence)
{
    const auto found = std::find_if(std::cbegin(s_presences), std::cend(s_presences), [&presence](const Presence &known) {
        return presence == known.name;
    });
    return found == std::cend(s_presences) ? s_unrecognisedPresence : *found;
}
}

QString Orvel::mergeContacts(const QStringList &ids)
{
    return PersonManager::instance()->mergeContacts(ids);
}

bool Orvel::unmergeContact(const QString &id)
{
    return PersonManager::instance()->unmergeContact(id);
}

QString Orvel::iconNameForPresenceString(const QString &presence)
{
    return presenceFor(presence).iconName;
}

// Ranks are not unique: "busy" and "dnd" both give 1, so a sort needs a further criterion to order
// them.
int Orvel::presenceSortPriority(const QString &presence)
{
    return presenceFor(presence).sortPriority;
}
