// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONCHANGEFEED_H
#define ORVEL_PERSONCHANGEFEED_H

#include <QHash>
#include <QMultiHash>
#include <QString>
#include <QVector>

class QSqlError;

namespace Orvel
{
class PersonDatabase;

/** A contact that changed person: its new person's number, or 0 when it left its person. */
struct PersonChange {
    QString contactUri;
    qlonglong personNumber;
};

/**
 * What one connection has announced of a person database, and what changed since; internal.
 *
 * Keeps the person of every stored contact as last announced, and the last entry of the
 * database's change log it has read. New log entries name the contacts that changed;
 * only those whose person differs from the announced one are reported, so this
 * connection's own commits, recorded as they are announced, are not reported again.
 * When the log has been pruned past the last entry read, or the file has no log, the
 * whole table is read and compared instead.
 */
class PersonChangeFeed
{
public:
    bool isFollowing() const;

    /**
     * Starts from the database's current state; also appends every stored row to
     * @p rows (person URI → contact URI) when given. False when the database failed.
     */
    bool start(const PersonDatabase &db, QMultiHash<QString, QString> *rows);

    /** The changes other connections committed since the last look, read in a transaction of its own. */
    QVector<PersonChange> catchUp(const PersonDatabase &db);

    /**
     * Appends the changes other connections committed since the last look to @p changes,
     * inside the caller's transaction; false when the database failed.
     */
    bool readChanges(const PersonDatabase &db, QVector<PersonChange> *changes);

    /** Records a change this connection commits, so that reading it back reports nothing. */
    void record(const QString &contactUri, qlonglong personNumber);

    /** Marks the log as read up to change @p change, this connection's own last one. */
    void setLastChange(qlonglong change);

    /**
     * Reads every stored row: when given, the person of each contact into @p persons
     * and person URI → contact URI into @p rows. False when the database failed, and
     * then, when given, why in @p error.
     */
    static bool readPersons(const PersonDatabase &db, QHash<QString, qlonglong> *persons, QMultiHash<QString, QString> *rows,
                            QSqlError *error = nullptr);

private:
    /** The changes since the last entry read, from the log or, past its reach, from the whole table. */
    bool readChangesSince(const PersonDatabase &db, QVector<PersonChange> *changes);
    bool changesFromLog(const PersonDatabase &db, QVector<PersonChange> *changes);

    QHash<QString, qlonglong> m_persons;
    qlonglong m_lastChange = 0;
    qlonglong m_dataVersion = -1;
    bool m_following = false;
};
}

Q_DECLARE_TYPEINFO(Orvel::PersonChange, Q_MOVABLE_TYPE);

#endif
