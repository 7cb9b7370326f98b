// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_MERGEROLES_H
#define ORVEL_MERGEROLES_H

#include <Qt>

namespace Orvel
{
/** The roles of the merge dialog's items, which its delegate reads; internal. */
enum MergeRole {
    MergeUriRole = Qt::UserRole + 1, ///< the person URI of the item's person, as text
    MergeMatchRole = Qt::UserRole + 3, ///< on the matches of a group: the Orvel::Match
    /// on the matches of a rated search: true once the user said the two are not the same person
    MergeDistinctRole = Qt::UserRole + 4,
};
}

#endif
