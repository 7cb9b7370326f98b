// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_DISTINCTPAIRS_H
#define ORVEL_DISTINCTPAIRS_H

#include "persondatabase.h"

#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

namespace Orvel
{
/**
 * The pairs of contacts that the user declared different persons, in a person
 * database; internal.
 *
 * A pair is kept once, its smaller URI first. To tell what other connections changed,
 * the pairs last seen are kept and compared with the table: the user decides such
 * pairs one at a time, so the table stays small.
 */
class DistinctPairs
{
public:
    using Pair = QPair<QString, QString>;

    /** @p a and @p b in stored order. */
    static Pair ordered(const QString &a, const QString &b);

    /** Every stored pair, appended to @p pairs; false when the database failed (a file never set up has none). */
    static bool read(const PersonDatabase &db, QSet<Pair> *pairs);

    /** Stores @p pair inside the caller's write transaction; @p added says whether it was new. */
    static QSqlQuery insert(const PersonDatabase &db, const Pair &pair, bool *added);
    /** Deletes @p pair inside the caller's write transaction; @p removed says whether it was stored. */
    static QSqlQuery remove(const PersonDatabase &db, const Pair &pair, bool *removed);

    bool isFollowing() const;
    /** Starts from the pairs stored now; false when the database failed. */
    bool start(const PersonDatabase &db);
    /** The pairs stored and removed since the last look, this connection's own recorded ones left out. */
    void catchUp(const PersonDatabase &db, QVector<Pair> *added, QVector<Pair> *removed);
    /** Records a change this connection commits, so that the next look does not report it. */
    void record(const Pair &pair, bool stored);

private:
    QSet<Pair> m_seen;
    bool m_following = false;
};
}

#endif
