// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DUPLICATEGROUPS_H
#define ORVEL_DUPLICATEGROUPS_H

#include <LumoPeopleWidgets/lumopeoplewidgets_export.h>

#include <LumoPeople/match.h>

#include <QList>
#include <QVector>

namespace Orvel
{
/**
 * The matches of a duplicates search in the groups that the merge dialog lists, in the
 * order the groups were opened; internal, exported for its tests.
 *
 * A match opens a group under its first row, unless that row came in earlier as the
 * second row of a match: then the match joins that match's group. The rows must not move
 * while the matches are grouped.
 */
LUMOPEOPLEWIDGETS_EXPORT QVector<QList<Match>> groupDuplicates(const QList<Match> &matches);
}

#endif
