// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef ORVEL_PERSONDATABASE_H
#define ORVEL_PERSONDATABASE_H

#include "personmanager.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <map>

namespace Orvel
{
/**
 * A statement that its connection prepared once and keeps, executed; finished when the
 * handle goes, so that no snapshot of the file stays open behind it. Moves, never copies.
 */
class PreparedQuery
{
public:
    /** A handle on @p query; @p inUse, when given, is set while the handle lives. */
    explicit PreparedQuery(QSqlQuery *query, bool *inUse = nullptr);
    PreparedQuery(PreparedQuery &&other) noexcept;
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery &) = delete;
    PreparedQuery &operator=(const PreparedQuery &) = delete;
    PreparedQuery &operator=(PreparedQuery &&) = delete;

    QSqlQuery *operator->() const;
    const QSqlQuery &operator*() const;

private:
    QSqlQuery *m_query;
    bool *m_inUse;
};

/**
 * One connection to a person database file; internal.
 *
 * Opening tells a person database (ours, or empty) from other programs' files before
 * writing anything, and gives ours the tables beside `persons` that this library keeps:
 * the highest person number ever handed out, and a log of the contacts that changed
 * person, filled by triggers and pruned by them, so that every connection can learn
 * what the others changed.
 */
class PersonDatabase
{
public:
    using Failure = PersonManager::Failure;

    explicit PersonDatabase(const QString &connectionName);
    ~PersonDatabase();
    Q_DISABLE_COPY(PersonDatabase)

    /** Opens the file at @p path, setting it up when it is ours and writable; None, or why it cannot be used. */
    Failure open(const QString &path);

    /** Folds the write-ahead log back into the file as far as nobody waits for it, and closes the connection. */
    void close();

    bool isOpen() const;
    QString path() const;
    /** Whether the file could not be opened for writing. */
    bool isReadOnly() const;
    /** Whether every table of this version is there: the person number mark, the change log and the distinct pairs. */
    bool isSetUp() const;
    /** Whether the change log is there, also in a file of an earlier version that could not be set up. */
    bool hasChangeLog() const;

    /** Sets the file up if that is not done; None, or why it failed. */
    Failure setUp();

    void setBusyTimeout(int milliseconds);

    /** A forward-only query of @p sql with @p values bound in order, executed; inactive on failure. */
    QSqlQuery run(const QString &sql, const QVariantList &values = QVariantList()) const;

    /**
     * The same for a statement run again and again: prepared once per connection, which
     * for a write also compiles the triggers it fires. One handle per statement at a time:
     * a second one would run the statement again under the first (asserted).
     */
    PreparedQuery runPrepared(const QString &sql, const QVariantList &values = QVariantList()) const;

    /** Every stored row, person number then contact URI, as it is being read. */
    QSqlQuery readAllPersons() const;

    /** The failure that made @p query inactive. */
    Failure failureOf(const QSqlQuery &query) const;
    Failure failureOf(const QSqlError &error) const;
    /** What made @p query inactive, for messages. */
    QString errorText(const QSqlQuery &query) const;
    QString errorText(const QSqlError &error) const;

    /** A number that changes whenever another connection commits to the file; -1 when it cannot be read. */
    qlonglong dataVersion() const;

    /** The highest change number in the log, 0 for an empty log; -1 on failure. */
    qlonglong lastChange() const;
    /** The highest change number the log has pruned; -1 on failure. */
    qlonglong prunedChange() const;

private:
    /** Reads one integer; -1 on failure. */
    qlonglong readNumber(const QString &sql) const;
    Failure classify();
    /** Whether the file system holding the file has no room left. */
    bool isOnFullDisk() const;
    bool reopenImmutable();

    QSqlDatabase m_db;
    struct PreparedStatement {
        QSqlQuery query;
        bool inUse = false; ///< while a PreparedQuery hands it out
    };
    // Keyed by their text; the map keeps each statement where it is while others are added.
    mutable std::map<QString, PreparedStatement> m_prepared;
    // What runPrepared() hands out when the connection is closed or the statement failed to prepare.
    mutable QSqlQuery m_unprepared;
    QString m_path;
    int m_busyTimeout;
    bool m_readOnly = false;
    bool m_setUp = false;
    // The file's user version as last read; -1 before.
    qlonglong m_fileVersion = -1;
};

/** A transaction on a person database that rolls back when it ends without a commit. */
class Transaction
{
public:
    enum Kind { Read, Write };

    Transaction(const PersonDatabase &db, Kind kind);
    ~Transaction();
    Q_DISABLE_COPY(Transaction)

    /** Whether the transaction began; failure() says why not. */
    bool isOpen() const;
    bool commit();
    /** Why beginning or committing failed. */
    PersonDatabase::Failure failure() const;
    QString errorText() const;

private:
    bool run(const QString &statement);

    const PersonDatabase &m_db;
    PersonDatabase::Failure m_failure = PersonDatabase::Failure::None;
    QString m_errorText;
    bool m_open;
};
}

#endif
