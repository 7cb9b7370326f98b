// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroups.h"

#include <QHash>

namespace Orvel
{
QVector<QList<Match>> groupDuplicates(const QList<Match> &matches)
{
    // Which group a second row went to, and where each group is in the result.
    QHash<QPersistentModelIndex, QPersistentModelIndex> destination;
    QHash<QPersistentModelIndex, int> groupOfKey;
    QVector<QList<Match>> groups;
    for (const Match &match : matches) {
        const QPersistentModelIndex key = destination.value(match.firstIndex, match.firstIndex);
        auto group = groupOfKey.constFind(key);
        if (group == groupOfKey.constEnd()) {
            group = groupOfKey.insert(key, groups.size());
            groups.append(QList<Match>());
        }
        groups[*group].append(match);
        destination.insert(match.secondIndex, key);
    }
    return groups;
}
}
