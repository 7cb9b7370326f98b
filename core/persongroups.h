// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONGROUPS_H
#define ORVEL_PERSONGROUPS_H

#include <LumoPeople/lumopeople_export.h>

#include <QStringList>
#include <QVector>

#include <memory>

namespace Orvel
{
class PersonGroupsPrivate;

/**
 * Persons joined into groups through chains of matches, by their URIs.
 *
 * Every person named to join() is a member of exactly one group; joining two persons
 * joins their whole groups, so persons linked through any chain of joins share one.
 * Internal to the library family, exported for its widgets and tests.
 */
class LUMOPEOPLE_EXPORT PersonGroups
{
public:
    PersonGroups();
    ~PersonGroups();
    Q_DISABLE_COPY(PersonGroups)

    /** Puts @p person and @p other, and everyone grouped with either, into one group. */
    void join(const QString &person, const QString &other);

    /** Whether @p person and @p other are in one group; a person is in its own group. */
    bool areJoined(const QString &person, const QString &other) const;

    /** The members of the group of @p person, in no particular order; @p person alone when never joined. */
    QStringList groupOf(const QString &person) const;

    /**
     * The groups of two or more members, in the order of their first members; each lists
     * its members in the order they were first joined.
     */
    QVector<QStringList> groups() const;

private:
    std::unique_ptr<PersonGroupsPrivate> const d;
};
}

#endif
