// SPDX-License-Identifier: LGPL-2.1-or-later
#include "distinctpairs.h"

using namespace Orvel;

namespace
{
const QString s_selectPairs = QStringLiteral("SELECT firstContactID, secondContactID FROM distinctContacts");
// Where the table rejects a duplicate, OR IGNORE turns it into a success with zero affected rows,
// which insert() reports as not added.
const QString s_insertPair = QStringLiteral("INSERT OR IGNORE INTO distinctContacts VALUES (?, ?)");
const QString s_deletePair = QStringLiteral("DELETE FROM distinctContacts WHERE firstContactID = ? AND secondContactID = ?");
}

DistinctPairs::Pair DistinctPairs::ordered(const QString &a, const QString &b)
{
    // Compares by UTF-16 code unit, not by locale, so the stored order is the same under every
    // language setting. Both ("b", "a") and ("a", "b") give ("a", "b").
    return a < b ? Pair(a, b) : Pair(b, a);
}

bool DistinctPairs::read(const PersonDatabase &db, QSet<Pair> *pairs)
{
    // A file that could not be set up has no such table: it declares nothing.
    if (!db.isSetUp()) {
        return db.isOpen();
    }
    QSqlQuery query = db.run(s_selectPairs);
    while (query.next()) {
        pairs->insert({query.value(0).toString(), query.value(1).toString()});
    }
    // An empty table still leaves the query active, so true with no pairs means that nothing is
    // declared.
    return query.isActive();
}

QSqlQuery DistinctPairs::insert(const PersonDatabase &db, const Pair &pair, bool *added)
{
    QSqlQuery query = db.run(s_insertPair, {pair.first, pair.second});
    *added = query.isActive() && query.numRowsAffected() > 0;
    return query;
}

QSqlQuery DistinctPairs::remove(const PersonDatabase &db, const Pair &pair, bool *removed)
{
    QSqlQuery query = db.run(s_deletePair, {pair.first, pair.second});
    *removed = query.isActive() && query.numRowsAffected() > 0;
    return query;
}

bool DistinctPairs::isFollowing() const
{
    return m_following;
}

bool DistinctPairs::start(const PersonDatabase &db)
{
    m_seen.clear();
    // After a failed read this stays false, and catchUp() and record() do nothing until a later
    // start() succeeds.
    m_following = read(db, &m_seen);
    return m_following;
}

void DistinctPairs::catchUp(const PersonDatabase &db, QVector<Pair> *added, QVector<Pair> *removed)
{
    QSet<Pair> now;
    // Should the read fail, the next look compares again.
    if (!m_following || !read(db, &now)) {
        return;
    }
    // Two set differences give the changes: with A and B seen before and B and C stored now, C is
    // added and A removed.
    for (const Pair &pair : qAsConst(now)) {
        if (!m_seen.contains(pair)) {
            added->append(pair);
        }
    }
    for (const Pair &pair : qAsConst(m_seen)) {
        if (!now.contains(pair)) {
            removed->append(pair);
        }
    }
    // QSet iterates in no fixed order; sorting makes the reported order repeatable.
    std::sort(added->begin(), added->end());
    std::sort(removed->begin(), removed->end());
    // Replaced only after both comparisons, which need the old set.
    m_seen = std::move(now);
}

void DistinctPairs::record(const Pair &pair, bool stored)
{
    if (!m_following) {
        return;
    }
    // Mirrors the table: a pair recorded here without being committed would be reported by the
    // next catchUp() as the opposite change.
    if (stored) {
        m_seen.insert(pair);
    } else {
        m_seen.remove(pair);
    }
}
