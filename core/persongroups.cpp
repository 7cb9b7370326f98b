// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persongroups.h"

#include <QHash>

#include <utility>

using namespace Orvel;

// Disjoint sets over the members in order of arrival: each member points towards the
// root of its group, and each root keeps the members of its group.
class Orvel::PersonGroupsPrivate
{
public:
    PersonGroupsPrivate() = default;
    Q_DISABLE_COPY(PersonGroupsPrivate)

    /** The number of @p uri, given on its first arrival. */
    int memberOf(const QString &uri)
    {
        const auto it = indexes.constFind(uri);
        if (it != indexes.constEnd()) {
            return *it;
        }
        const int member = uris.size();
        indexes.insert(uri, member);
        uris.append(uri);
        parent.append(member);
        members.append(QVector<int>{member});
        return member;
    }

    int rootOf(int member) const
    {
        while (parent.at(member) != member) {
            // Path halving keeps the chains short.
            parent[member] = parent.at(parent.at(member));
            member = parent.at(member);
        }
        return member;
    }

    QHash<QString, int> indexes;
    QStringList uris;
    // Lookups shorten the paths: that changes no group.
    mutable QVector<int> parent;
    // The members of each root's group; empty for the others.
    QVector<QVector<int>> members;
};

PersonGroups::PersonGroups()
    : d(new PersonGroupsPrivate)
{
}

PersonGroups::~PersonGroups() = default;

void PersonGroups::join(const QString &person, const QString &other)
{
    int root = d->rootOf(d->memberOf(person));
    int otherRoot = d->rootOf(d->memberOf(other));
    if (root == otherRoot) {
        return;
    }
    // The smaller group moves into the larger one, so that no member moves often.
    if (d->members.at(root).size() < d->members.at(otherRoot).size()) {
        std::swap(root, otherRoot);
    }
    d->parent[otherRoot] = root;
    d->members[root] += d->members.at(otherRoot);
    d->members[otherRoot].clear();
}

bool PersonGroups::areJoined(const QString &person, const QString &other) const
{
    if (person == other) {
        return true;
    }
    const auto member = d->indexes.constFind(person);
    const auto otherMember = d->indexes.constFind(other);
    return member != d->indexes.constEnd() && otherMember != d->indexes.constEnd()
        && d->rootOf(*member) == d->rootOf(*otherMember);
}

QStringList PersonGroups::groupOf(const QString &person) const
{
    const auto member = d->indexes.constFind(person);
    if (member == d->indexes.constEnd()) {
        return {person};
    }
    QStringList group;
    for (const int other : d->members.at(d->rootOf(*member))) {
        group.append(d->uris.at(other));
    }
    return group;
}

QVector<QStringList> PersonGroups::groups() const
{
    // Read in order of arrival, a group starts with its first member.
    QHash<int, int> groupOfRoot;
    QVector<QStringList> result;
    for (int member = 0; member < d->uris.size(); ++member) {
        const int root = d->rootOf(member);
        if (d->members.at(root).size() < 2) {
            continue;
        }
        auto it = groupOfRoot.constFind(root);
        if (it == groupOfRoot.constEnd()) {
            it = groupOfRoot.insert(root, result.size());
            result.append(QStringList());
        }
        result[*it].append(d->uris.at(member));
    }
    return result;
}
