#include "personmanager.h"

#include "corelogging.h"
#include "personuri.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariantList>

#include <limits>

using namespace Orvel;

namespace
{
const QString s_driver = QStringLiteral("QSQLITE");
const QString s_instanceConnectionName = QStringLiteral("orvelPersonsManager");
// Several processes write the same file; a writer waits this long for the others.
const QString s_connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");

// Fails on a file that is not an SQLite database without writing to it.
const QString s_checkDatabase = QStringLiteral("PRAGMA schema_version");
// Run in this order at every start. Write-ahead logging persists in the file; with
// synchronous FULL a committed merge survives a power cut.
const QStringList s_setupStatements = {
    QStringLiteral("PRAGMA journal_mode=WAL"),
    QStringLiteral("PRAGMA synchronous=FULL"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)"),
};

const QString s_selectAll = QStringLiteral("SELECT personID, contactID FROM persons");
const QString s_selectContacts = QStringLiteral("SELECT contactID FROM persons WHERE personId = ?");
const QString s_selectPerson = QStringLiteral("SELECT personId FROM persons WHERE contactId = ?");
const QString s_selectMaxPerson = QStringLiteral("SELECT MAX(personID) FROM persons");
const QString s_updatePerson = QStringLiteral("UPDATE persons SET personID = ? WHERE contactID = ?");
const QString s_insertContact = QStringLiteral("INSERT INTO persons VALUES (?, ?)");
const QString s_deletePerson = QStringLiteral("DELETE FROM persons WHERE personId = ?");
const QString s_deleteContact = QStringLiteral("DELETE FROM persons WHERE contactId = ?");

// Taking the write lock up front makes concurrent writers queue behind the busy
// timeout; a deferred transaction would fail at once on its read-to-write upgrade.
const QString s_beginWrite = QStringLiteral("BEGIN IMMEDIATE");
const QString s_commit = QStringLiteral("COMMIT");
const QString s_rollback = QStringLiteral("ROLLBACK");

QString nextConnectionName()
{
    static QAtomicInt s_connectionCount;
    return s_instanceConnectionName + QLatin1Char('-') + QString::number(++s_connectionCount);
}

QString defaultDatabasePath()
{
    const QString directory = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/orvel/");
    // A failure shows when the database cannot be opened.
    QDir().mkpath(directory);
    return directory + QStringLiteral("persondb");
}

bool execute(QSqlQuery &query, const QVariant &first, const QVariant &second)
{
    query.bindValue(0, first);
    query.bindValue(1, second);
    return query.exec();
}

/** A write transaction that rolls back when it ends without a successful commit. */
class WriteTransaction
{
public:
    explicit WriteTransaction(const QSqlDatabase &db)
        : m_db(db)
        , m_open(run(s_beginWrite))
    {
    }

    ~WriteTransaction()
    {
        if (m_open) {
            run(s_rollback);
        }
    }

    Q_DISABLE_COPY(WriteTransaction)

    bool isOpen() const
    {
        return m_open;
    }

    bool commit()
    {
        if (!run(s_commit)) {
            return false;
        }
        m_open = false;
        return true;
    }

private:
    bool run(const QString &statement)
    {
        QSqlQuery query(m_db);
        return query.exec(statement);
    }

    const QSqlDatabase m_db;
    bool m_open;
};
}

class PersonManagerPrivate
{
public:
    Q_DISABLE_COPY(PersonManagerPrivate)
    PersonManagerPrivate() = default;

    void open(const QString &databasePath);

    /** A forward-only query of @p sql with @p values bound in order, executed; inactive on failure. */
    QSqlQuery run(const QString &sql, const QVariantList &values) const;

    /** Why @p query failed, for messages. */
    QString failure(const QSqlQuery &query) const;

    /** Appends the contacts of person @p number to @p contacts; the query is inactive when it failed. */
    QSqlQuery readContacts(qlonglong number, QStringList *contacts) const;

    QSqlDatabase db;
};

void PersonManagerPrivate::open(const QString &databasePath)
{
    db.setDatabaseName(databasePath);
    db.setConnectOptions(s_connectOptions);
    // The driver opens lazily: only a first read shows whether the file is a database.
    if (!db.open() || !QSqlQuery(db).exec(s_checkDatabase)) {
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't open the database at" << databasePath;
        db.close();
        return;
    }
    for (const QString &statement : s_setupStatements) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            qCWarning(LUMO_PEOPLE_CORE) << "Couldn't set up the database at" << databasePath << "-" << query.lastError().text();
        }
    }
}

QSqlQuery PersonManagerPrivate::run(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(db);
    // A closed connection would make every statement print a driver warning of its own.
    if (!db.isOpen()) {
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

QString PersonManagerPrivate::failure(const QSqlQuery &query) const
{
    return db.isOpen() ? query.lastError().text() : QStringLiteral("the database is not open");
}

QSqlQuery PersonManagerPrivate::readContacts(qlonglong number, QStringList *contacts) const
{
    QSqlQuery query = run(s_selectContacts, {number});
    while (query.next()) {
        contacts->append(query.value(0).toString());
    }
    return query;
}

PersonManager::PersonManager(const QString &databasePath, QObject *parent)
    : PersonManager(databasePath, nextConnectionName(), parent)
{
}

PersonManager::PersonManager(const QString &databasePath, const QString &connectionName, QObject *parent)
    : QObject(parent)
    , d(new PersonManagerPrivate)
{
    d->db = QSqlDatabase::addDatabase(s_driver, connectionName);
    d->open(databasePath);
}

PersonManager::~PersonManager()
{
    const QString connectionName = d->db.connectionName();
    // The registry entry can only go once no handle refers to it.
    d->db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

PersonManager *PersonManager::instance(const QString &databasePath)
{
    static PersonManager *const s_instance =
        new PersonManager(databasePath.isEmpty() ? defaultDatabasePath() : databasePath, s_instanceConnectionName, nullptr);
    return s_instance;
}

QMultiHash<QString, QString> PersonManager::allPersons() const
{
    QMultiHash<QString, QString> persons;
    QSqlQuery query = d->run(s_selectAll, {});
    while (query.next()) {
        // The column as text, without a round trip through a number.
        persons.insert(personUriForNumber(query.value(0).toString()), query.value(1).toString());
    }
    return persons;
}

QStringList PersonManager::contactsForPersonUri(const QString &personUri) const
{
    QStringList contacts;
    const qlonglong number = personNumber(personUri);
    if (number > 0) {
        d->readContacts(number, &contacts);
    }
    return contacts;
}

QString PersonManager::personUriForContact(const QString &contactUri) const
{
    QSqlQuery query = d->run(s_selectPerson, {contactUri});
    if (!query.next()) {
        return QString();
    }
    return personUriForNumber(query.value(0).toLongLong());
}

QString PersonManager::mergeContacts(const QStringList &ids)
{
    if (ids.size() < 2) {
        return QString();
    }

    QStringList personUris;
    QStringList contactUris;
    for (const QString &id : ids) {
        (isPersonUri(id) ? personUris : contactUris).append(id);
    }
    // A person named twice would have its contacts moved and announced twice.
    personUris.removeDuplicates();
    QVector<qlonglong> personNumbers;
    personNumbers.reserve(personUris.size());
    for (const QString &uri : qAsConst(personUris)) {
        const qlonglong number = personNumber(uri);
        if (number == 0) {
            qCWarning(LUMO_PEOPLE_CORE) << "Refusing to merge the malformed person URI" << uri;
            return QString();
        }
        personNumbers.append(number);
    }
    if (!d->db.isOpen()) {
        return QString();
    }

    // The number is chosen inside the write transaction, so two processes merging at
    // the same time never hand out the same new person.
    WriteTransaction transaction(d->db);
    if (!transaction.isOpen()) {
        return QString();
    }
    qlonglong target = 0;
    if (personNumbers.isEmpty()) {
        QSqlQuery query = d->run(s_selectMaxPerson, {});
        if (!query.isActive()) {
            return QString();
        }
        const qlonglong largest = query.next() ? query.value(0).toLongLong() : 0;
        if (largest == std::numeric_limits<qlonglong>::max()) {
            qCWarning(LUMO_PEOPLE_CORE) << "No person number is left in the database at" << d->db.databaseName();
            return QString();
        }
        target = largest + 1;
    } else {
        target = personNumbers.constFirst();
    }

    QStringList movedContacts;
    for (int i = 1; i < personNumbers.size(); ++i) {
        if (!d->readContacts(personNumbers.at(i), &movedContacts).isActive()) {
            return QString();
        }
    }
    if (!movedContacts.isEmpty()) {
        QSqlQuery update(d->db);
        if (!update.prepare(s_updatePerson)) {
            return QString();
        }
        for (const QString &contactUri : qAsConst(movedContacts)) {
            if (!execute(update, target, contactUri)) {
                return QString();
            }
        }
    }
    if (!contactUris.isEmpty()) {
        QSqlQuery insert(d->db);
        if (!insert.prepare(s_insertContact)) {
            return QString();
        }
        for (const QString &contactUri : qAsConst(contactUris)) {
            if (!execute(insert, contactUri, target)) {
                return QString();
            }
        }
    }
    if (!transaction.commit()) {
        return QString();
    }

    const QString result = personUriForNumber(target);
    for (const QString &contactUri : qAsConst(movedContacts)) {
        Q_EMIT contactAddedToPerson(contactUri, result);
    }
    for (const QString &contactUri : qAsConst(contactUris)) {
        Q_EMIT contactAddedToPerson(contactUri, result);
    }
    return result;
}

bool PersonManager::unmergeContact(const QString &id)
{
    QStringList removedContacts;
    QSqlQuery query;
    if (isPersonUri(id)) {
        const qlonglong number = personNumber(id);
        // A malformed person URI names no person, so nothing is stored under it.
        if (number == 0) {
            return true;
        }
        query = d->readContacts(number, &removedContacts);
        if (query.isActive()) {
            query = d->run(s_deletePerson, {number});
        }
    } else {
        removedContacts.append(id);
        query = d->run(s_deleteContact, {id});
    }
    if (!query.isActive()) {
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't unmerge" << id << "in the database at" << d->db.databaseName() << "-" << d->failure(query);
        return false;
    }
    for (const QString &contactUri : qAsConst(removedContacts)) {
        Q_EMIT contactRemovedFromPerson(contactUri);
    }
    return true;
}
