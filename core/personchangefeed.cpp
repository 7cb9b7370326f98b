// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personchangefeed.h"

#include "persondatabase.h"
#include "personuri.h"

#include <QSet>
#include <QSqlError>

#include <algorithm>

using namespace Orvel;

namespace
{
// Works out which contacts changed person by comparing what the database holds with m_persons, the
// state last announced. start() must succeed first: until then catchUp(), readChanges() and
// record() do nothing. Both readers then go through readChangesSince(), which takes either the log
// entries after m_lastChange or the whole table. The data version answers cheaply whether another
// connection has committed at all, and m_lastChange says where in the log to resume. A failed read
// leaves the map and both marks as they were, so the next call covers the same span again.
const QString s_readChanges = QStringLiteral("SELECT changeID, contactID, personID FROM personChanges WHERE changeID > ? ORDER BY changeID");

// A number that is not a positive integer names no person, like a missing row.
qlonglong personNumberOf(const QVariant &value)
{
    // toLongLong() turns a NULL, which the delete trigger logs, and text that is no number into 0,
    // so both come out as "no person".
    const qlonglong number = value.toLongLong();
    return number > 0 ? number : 0;
}
}

bool PersonChangeFeed::isFollowing() const
{
    return m_following;
}

bool PersonChangeFeed::start(const PersonDatabase &db, QMultiHash<QString, QString> *rows)
{
    // Asked before reading: a commit that lands in between shows as a change next time.
    const qlonglong dataVersion = db.dataVersion();
    if (dataVersion < 0) {
        return false;
    }
    Transaction transaction(db, Transaction::Read);
    if (!transaction.isOpen()) {
        return false;
    }
    const qlonglong lastChange = db.hasChangeLog() ? db.lastChange() : 0;
    QHash<QString, qlonglong> persons;
    if (lastChange < 0 || !readPersons(db, &persons, rows)) {
        return false;
    }
    // Assigned only after every read has worked, so a failed start keeps the earlier state, though
    // rows may already be partly filled.
    m_persons = persons;
    m_lastChange = lastChange;
    m_dataVersion = dataVersion;
    m_following = true;
    return true;
}

QVector<PersonChange> PersonChangeFeed::catchUp(const PersonDatabase &db)
{
    if (!m_following) {
        return {};
    }
    // Asked before a transaction is begun: most wake-ups are this connection's own commits.
    if (db.dataVersion() == m_dataVersion) {
        return {};
    }
    Transaction transaction(db, Transaction::Read);
    QVector<PersonChange> changes;
    if (transaction.isOpen()) {
        readChanges(db, &changes);
    }
    return changes;
}

bool PersonChangeFeed::readChanges(const PersonDatabase &db, QVector<PersonChange> *changes)
{
    if (!m_following) {
        return true;
    }
    // Read in the caller's transaction, so it matches the log read below.
    const qlonglong dataVersion = db.dataVersion();
    if (dataVersion < 0) {
        return false;
    }
    if (dataVersion == m_dataVersion) {
        return true;
    }
    if (!readChangesSince(db, changes)) {
        return false;
    }
    m_dataVersion = dataVersion;
    return true;
}

bool PersonChangeFeed::readChangesSince(const PersonDatabase &db, QVector<PersonChange> *changes)
{
    if (db.hasChangeLog()) {
        const qlonglong pruned = db.prunedChange();
        if (pruned < 0) {
            return false;
        }
        // Entries up to pruned are gone, and the next one needed is m_lastChange + 1. With 5000
        // pruned, a mark of 5000 can go on from 5001, but at 4999 entry 5000 is missing.
        if (m_lastChange >= pruned) {
            return changesFromLog(db, changes);
        }
    }
    // The log no longer reaches back to the last entry read: compare everything.
    const qlonglong lastChange = db.hasChangeLog() ? db.lastChange() : 0;
    QHash<QString, qlonglong> persons;
    if (lastChange < 0 || !readPersons(db, &persons, nullptr)) {
        return false;
    }
    for (auto it = m_persons.cbegin(); it != m_persons.cend(); ++it) {
        if (!persons.contains(it.key())) {
            changes->append({it.key(), 0});
        }
    }
    for (auto it = persons.cbegin(); it != persons.cend(); ++it) {
        // value() gives 0 for a contact not announced yet, and persons holds only positive
        // numbers, so a new contact counts as changed too.
        if (m_persons.value(it.key()) != it.value()) {
            changes->append({it.key(), it.value()});
        }
    }
    m_persons = persons;
    m_lastChange = lastChange;
    return true;
}

bool PersonChangeFeed::changesFromLog(const PersonDatabase &db, QVector<PersonChange> *changes)
{
    QVector<PersonChange> entries;
    qlonglong lastChange = m_lastChange;
    {
        const PreparedQuery query = db.runPrepared(s_readChanges, {m_lastChange});
        while (query->next()) {
            lastChange = query->value(0).toLongLong();
            entries.append({query->value(1).toString(), personNumberOf(query->value(2))});
        }
        // next() returns false at the end and on an error alike; without this test a read that
        // broke off would pass for a complete one.
        if (!query->isActive() || query->lastError().isValid()) {
            return false;
        }
    }
    // A contact's last entry is where it is now; the ones before it were passed through.
    QSet<QString> seen;
    const int first = changes->size();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (seen.contains(it->contactUri)) {
            continue;
        }
        seen.insert(it->contactUri);
        // Compared with the announced person, not with the previous entry: when a is announced
        // under 1 and the log moves a to 2, b to 3 and a back to 1, only b is reported.
        if (m_persons.value(it->contactUri) != it->personNumber) {
            changes->append(*it);
        }
    }
    // The walk went from newest to oldest; turning over only the part from first restores log
    // order and leaves the caller's earlier entries in place.
    std::reverse(changes->begin() + first, changes->end());
    for (int i = first; i < changes->size(); ++i) {
        record(changes->at(i).contactUri, changes->at(i).personNumber);
    }
    m_lastChange = lastChange;
    return true;
}

void PersonChangeFeed::record(const QString &contactUri, qlonglong personNumber)
{
    if (!m_following) {
        return;
    }
    if (personNumber > 0) {
        m_persons.insert(contactUri, personNumber);
    } else {
        m_persons.remove(contactUri);
    }
}

void PersonChangeFeed::setLastChange(qlonglong change)
{
    m_lastChange = qMax(m_lastChange, change);
}

bool PersonChangeFeed::readPersons(const PersonDatabase &db, QHash<QString, qlonglong> *persons, QMultiHash<QString, QString> *rows,
                                   QSqlError *error)
{
    QSqlQuery query = db.readAllPersons();
    while (query.next()) {
        const QString contactUri = query.value(1).toString();
        if (rows) {
            // The column as text, without a round trip through a number.
            rows->insert(personUriForNumber(query.value(0).toString()), contactUri);
        }
        if (persons) {
            const qlonglong number = personNumberOf(query.value(0));
            // A row without a positive number is left out here yet still goes into rows, so the
            // two can differ in their contacts.
            if (number > 0) {
                persons->insert(contactUri, number);
            }
        }
    }
    if (query.isActive() && !query.lastError().isValid()) {
        return true;
    }
    if (error) {
        *error = query.lastError();
    }
    return false;
}
