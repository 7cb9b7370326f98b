// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondatabase.h"

#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QUrl>

#include <utility>

using namespace Orvel;

namespace
{
const QString s_driver = QStringLiteral("QSQLITE");
// Several processes write the same file; a writer waits this long for the others.
const int s_defaultBusyTimeout = 10000;
const QString s_busyTimeoutOption = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1");
// A write-ahead-logged file in a folder that cannot be written can only be read as a
// file that nobody changes: SQLite cannot make the shared memory file beside it.
const QString s_immutableOptions = QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
const QString s_immutableQuery = QStringLiteral("immutable=1");

// SQLite's primary result codes, as the driver reports them in QSqlError::nativeErrorCode().
const int s_sqliteBusy = 5;
const int s_sqliteLocked = 6;
const int s_sqliteReadOnly = 8;
const int s_sqliteIoError = 10;
const int s_sqliteFull = 13;
const int s_sqliteCantOpen = 14;
const int s_primaryCodeMask = 0xff;

const QString s_personsTable = QStringLiteral("persons");
const QString s_listTables = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
// Fails to prepare when a table of that name has other columns.
const QString s_probePersons = QStringLiteral("SELECT contactID, personID FROM persons LIMIT 0");
// With synchronous FULL a committed merge survives a power cut; the setting is the connection's.
const QString s_synchronous = QStringLiteral("PRAGMA synchronous=FULL");
const QString s_journalMode = QStringLiteral("PRAGMA journal_mode=WAL");
const QString s_readSchemaVersion = QStringLiteral("PRAGMA user_version");
const QString s_readDataVersion = QStringLiteral("PRAGMA data_version");
const QString s_setBusyTimeout = QStringLiteral("PRAGMA busy_timeout = %1");
const QString s_checkpoint = QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)");
const QString s_selectAll = QStringLiteral("SELECT personID, contactID FROM persons");
const QString s_readLastChange = QStringLiteral("SELECT COALESCE(MAX(changeID), 0) FROM personChanges");
const QString s_readPrunedChange = QStringLiteral("SELECT prunedChangeID FROM personStoreState");

// The version of the tables below, kept in the file's user version.
// 2 added distinctContacts; a file of version 1 gets it on its first open for writing.
const int s_schemaVersion = 2;
// The first version with the change log.
const int s_changeLogVersion = 1;
// The change log keeps its latest s_keptChanges entries, pruned every s_pruneStep entries.
const int s_keptChanges = 10000;
const int s_pruneStep = 1000;

/*
 * The `persons` table and its indexes, then this library's own tables: personStoreState
 * holds the highest person number ever stored, starting from the highest one found when
 * an older file is first opened, so that no number is handed out twice; personChanges
 * lists every contact whose person changed, with its new person (NULL when it left), so
 * that other connections learn what changed without reading the whole table. Triggers
 * fill both, whoever writes; the log keeps at least its latest s_keptChanges entries.
 * distinctContacts holds the pairs of contacts declared different persons, the smaller
 * URI first. Every statement leaves what a file already has as it is.
 */
const QStringList s_setupStatements = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS personStoreState (lastPersonID INTEGER NOT NULL, prunedChangeID INTEGER NOT NULL)"),
    // The aggregate gives a row even when its WHERE holds for none, so the test for an
    // existing mark stands outside it: a file set up before gets no second mark.
    QStringLiteral("INSERT INTO personStoreState SELECT * FROM (SELECT COALESCE(MAX(personID), 0), 0 FROM persons"
                   " WHERE typeof(personID) = 'integer') WHERE NOT EXISTS (SELECT 1 FROM personStoreState)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS personChanges (changeID INTEGER PRIMARY KEY AUTOINCREMENT, contactID VARCHAR NOT NULL, personID INT)"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS personsInserted AFTER INSERT ON persons BEGIN"
                   " INSERT INTO personChanges (contactID, personID) VALUES (NEW.contactID, NEW.personID);"
                   " UPDATE personStoreState SET lastPersonID = NEW.personID"
                   " WHERE typeof(NEW.personID) = 'integer' AND NEW.personID > lastPersonID;"
                   " END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS personsUpdated AFTER UPDATE ON persons BEGIN"
                   " INSERT INTO personChanges (contactID, personID) SELECT OLD.contactID, NULL WHERE OLD.contactID IS NOT NEW.contactID;"
                   " INSERT INTO personChanges (contactID, personID) VALUES (NEW.contactID, NEW.personID);"
                   " UPDATE personStoreState SET lastPersonID = NEW.personID"
                   " WHERE typeof(NEW.personID) = 'integer' AND NEW.personID > lastPersonID;"
                   " END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS personsDeleted AFTER DELETE ON persons BEGIN"
                   " INSERT INTO personChanges (contactID, personID) VALUES (OLD.contactID, NULL);"
                   " END"),
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS personChangesPruned AFTER INSERT ON personChanges WHEN NEW.changeID % %1 = 0 BEGIN"
                   " DELETE FROM personChanges WHERE changeID <= NEW.changeID - %2;"
                   " UPDATE personStoreState SET prunedChangeID = NEW.changeID - %2 WHERE prunedChangeID < NEW.changeID - %2;"
                   " END")
        .arg(s_pruneStep)
        .arg(s_keptChanges),
    QStringLiteral("CREATE TABLE IF NOT EXISTS distinctContacts (firstContactID VARCHAR NOT NULL, secondContactID VARCHAR NOT NULL,"
                   " UNIQUE (firstContactID, secondContactID))"),
    QStringLiteral("PRAGMA user_version = %1").arg(s_schemaVersion),
};

const QString s_beginRead = QStringLiteral("BEGIN");
// Taking the write lock up front makes concurrent writers queue behind the busy
// timeout; a deferred transaction would fail at once on its read-to-write upgrade.
const QString s_beginWrite = QStringLiteral("BEGIN IMMEDIATE");
const QString s_commit = QStringLiteral("COMMIT");
const QString s_rollback = QStringLiteral("ROLLBACK");
const QString s_notOpen = QStringLiteral("the database is not open");

int primaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & s_primaryCodeMask;
}
}

PreparedQuery::PreparedQuery(QSqlQuery *query, bool *inUse)
    : m_query(query)
    , m_inUse(inUse)
{
    if (m_inUse) {
        *m_inUse = true;
    }
}

PreparedQuery::PreparedQuery(PreparedQuery &&other) noexcept
    : m_query(std::exchange(other.m_query, nullptr))
    , m_inUse(std::exchange(other.m_inUse, nullptr))
{
}

PreparedQuery::~PreparedQuery()
{
    if (m_query) {
        m_query->finish();
    }
    if (m_inUse) {
        *m_inUse = false;
    }
}

QSqlQuery *PreparedQuery::operator->() const
{
    return m_query;
}

const QSqlQuery &PreparedQuery::operator*() const
{
    return *m_query;
}

PersonDatabase::PersonDatabase(const QString &connectionName)
    : m_db(QSqlDatabase::addDatabase(s_driver, connectionName))
    , m_unprepared(m_db)
    , m_busyTimeout(s_defaultBusyTimeout)
{
}

PersonDatabase::~PersonDatabase()
{
    close();
    const QString connectionName = m_db.connectionName();
    // The registry entry can only go once no handle refers to it.
    m_unprepared = QSqlQuery();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

PersonDatabase::Failure PersonDatabase::open(const QString &path)
{
    m_path = path;
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(s_busyTimeoutOption.arg(m_busyTimeout));
    if (!m_db.open()) {
        return Failure::Unusable;
    }
    const Failure failure = classify();
    if (failure != Failure::None) {
        m_prepared.clear();
        m_db.close();
    }
    return failure;
}

PersonDatabase::Failure PersonDatabase::classify()
{
    // The driver opens lazily: only a first read shows whether the file is a database.
    QSqlQuery tables = run(s_listTables);
    if (!tables.isActive()) {
        const int code = primaryCode(tables.lastError());
        const bool unreadable = code == s_sqliteReadOnly || code == s_sqliteCantOpen;
        if (!unreadable || !QFileInfo(m_path).isFile() || !reopenImmutable()) {
            return failureOf(tables);
        }
        tables = run(s_listTables);
        if (!tables.isActive()) {
            return Failure::Unusable;
        }
    }
    QSet<QString> names;
    while (tables.next()) {
        names.insert(tables.value(0).toString());
    }
    tables.finish();
    const bool hasPersons = names.contains(s_personsTable);
    // Another program's file is refused before anything is written to it.
    if ((!names.isEmpty() && !hasPersons) || (hasPersons && !run(s_probePersons).isActive())) {
        return Failure::NotAPersonDatabase;
    }
    run(s_synchronous);

    const Failure setUpFailure = setUp();
    if (setUpFailure == Failure::None) {
        return Failure::None;
    }
    if (!hasPersons) {
        return setUpFailure;
    }
    // Stored persons can still be read; changes try the set-up again.
    m_readOnly = m_readOnly || setUpFailure == Failure::ReadOnly;
    return Failure::None;
}

bool PersonDatabase::reopenImmutable()
{
    m_db.close();
    QUrl uri = QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath());
    uri.setQuery(s_immutableQuery);
    m_db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    m_db.setConnectOptions(s_immutableOptions);
    m_readOnly = true;
    return m_db.open();
}

PersonDatabase::Failure PersonDatabase::setUp()
{
    if (m_setUp) {
        return Failure::None;
    }
    // A later version of the library keeps these tables, perhaps with more beside them.
    m_fileVersion = readNumber(s_readSchemaVersion);
    if (m_fileVersion >= s_schemaVersion) {
        m_setUp = true;
        return Failure::None;
    }
    if (m_readOnly) {
        return Failure::ReadOnly;
    }
    // Write-ahead logging persists in the file; readers then never wait for a writer.
    QSqlQuery mode = run(s_journalMode);
    if (!mode.isActive()) {
        return failureOf(mode);
    }
    mode.finish();

    Transaction transaction(*this, Transaction::Write);
    if (!transaction.isOpen()) {
        return transaction.failure();
    }
    for (const QString &statement : s_setupStatements) {
        const QSqlQuery query = run(statement);
        if (!query.isActive()) {
            return failureOf(query);
        }
    }
    if (!transaction.commit()) {
        return transaction.failure();
    }
    m_setUp = true;
    m_fileVersion = s_schemaVersion;
    return Failure::None;
}

void PersonDatabase::close()
{
    if (!m_db.isOpen()) {
        return;
    }
    if (!m_readOnly) {
        // Waiting here would hold up the program's exit for another one; whatever a
        // reader still uses stays in the log for a later connection to fold back.
        run(s_setBusyTimeout.arg(0));
        run(s_checkpoint);
    }
    m_prepared.clear();
    m_db.close();
}

bool PersonDatabase::isOpen() const
{
    return m_db.isOpen();
}

QString PersonDatabase::path() const
{
    return m_path;
}

bool PersonDatabase::isReadOnly() const
{
    return m_readOnly;
}

bool PersonDatabase::isSetUp() const
{
    return m_setUp;
}

bool PersonDatabase::hasChangeLog() const
{
    return m_fileVersion >= s_changeLogVersion;
}

void PersonDatabase::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = qMax(0, milliseconds);
    if (m_db.isOpen()) {
        run(s_setBusyTimeout.arg(m_busyTimeout));
    }
}

QSqlQuery PersonDatabase::run(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(m_db);
    // A closed connection would make every statement print a driver warning of its own.
    if (!m_db.isOpen()) {
        return query;
    }
    query.setForwardOnly(true);
    if (query.prepare(sql)) {
        for (int i = 0; i < values.size(); ++i) {
            query.bindValue(i, values.at(i));
        }
        query.exec();
    }
    return query;
}

PreparedQuery PersonDatabase::runPrepared(const QString &sql, const QVariantList &values) const
{
    if (!m_db.isOpen()) {
        return PreparedQuery(&m_unprepared);
    }
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(sql)) {
            // Handed out for the caller to read why; the next call prepares again.
            m_unprepared = query;
            return PreparedQuery(&m_unprepared);
        }
        it = m_prepared.emplace(sql, PreparedStatement{query}).first;
    }
    PreparedStatement &statement = it->second;
    Q_ASSERT_X(!statement.inUse, "PersonDatabase::runPrepared", "the statement's handle is still in use");
    QSqlQuery &query = statement.query;
    for (int i = 0; i < values.size(); ++i) {
        query.bindValue(i, values.at(i));
    }
    query.exec();
    return PreparedQuery(&query, &statement.inUse);
}

QSqlQuery PersonDatabase::readAllPersons() const
{
    return run(s_selectAll);
}

PersonDatabase::Failure PersonDatabase::failureOf(const QSqlQuery &query) const
{
    return failureOf(query.lastError());
}

PersonDatabase::Failure PersonDatabase::failureOf(const QSqlError &error) const
{
    if (!m_db.isOpen()) {
        return Failure::Unusable;
    }
    switch (primaryCode(error)) {
    case s_sqliteBusy:
    case s_sqliteLocked:
        return Failure::Busy;
    case s_sqliteReadOnly:
        return Failure::ReadOnly;
    case s_sqliteFull:
        return Failure::DiskFull;
    case s_sqliteIoError:
        // A full disk shows so before any page is written: the shared memory file beside
        // a write-ahead-logged database cannot grow, and even reading fails.
        return isOnFullDisk() ? Failure::DiskFull : Failure::Unusable;
    default:
        return Failure::Unusable;
    }
}

QString PersonDatabase::errorText(const QSqlQuery &query) const
{
    return errorText(query.lastError());
}

QString PersonDatabase::errorText(const QSqlError &error) const
{
    return m_db.isOpen() ? error.text() : s_notOpen;
}

bool PersonDatabase::isOnFullDisk() const
{
    const QStorageInfo disk(QFileInfo(m_path).absolutePath());
    return disk.isValid() && disk.bytesAvailable() == 0;
}

qlonglong PersonDatabase::readNumber(const QString &sql) const
{
    const PreparedQuery query = runPrepared(sql);
    return query->next() ? query->value(0).toLongLong() : -1;
}

qlonglong PersonDatabase::dataVersion() const
{
    return readNumber(s_readDataVersion);
}

qlonglong PersonDatabase::lastChange() const
{
    return readNumber(s_readLastChange);
}

qlonglong PersonDatabase::prunedChange() const
{
    return readNumber(s_readPrunedChange);
}

Transaction::Transaction(const PersonDatabase &db, Kind kind)
    : m_db(db)
    , m_open(run(kind == Write ? s_beginWrite : s_beginRead))
{
}

Transaction::~Transaction()
{
    if (m_open) {
        run(s_rollback);
    }
}

bool Transaction::isOpen() const
{
    return m_open;
}

bool Transaction::commit()
{
    if (!m_open || !run(s_commit)) {
        return false;
    }
    m_open = false;
    return true;
}

PersonDatabase::Failure Transaction::failure() const
{
    return m_failure;
}

QString Transaction::errorText() const
{
    return m_errorText;
}

bool Transaction::run(const QString &statement)
{
    const QSqlQuery query = m_db.run(statement);
    if (!query.isActive()) {
        m_failure = m_db.failureOf(query);
        m_errorText = m_db.errorText(query);
        return false;
    }
    return true;
}
