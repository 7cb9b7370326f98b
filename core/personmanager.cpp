// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personmanager.h"

#include "corelogging.h"
#include "databasewatcher.h"
#include "distinctpairs.h"
#include "personchangefeed.h"
#include "persondatabase.h"
#include "personuri.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QMetaMethod>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <functional>
#include <limits>

using namespace Orvel;

namespace
{
// SQLite's name of a database held in memory, never in a file.
const QString s_inMemoryPath = QStringLiteral(":memory:");
const QString s_instanceConnectionName = QStringLiteral("orvelPersonsManager");

const QString s_selectContacts = QStringLiteral("SELECT contactID FROM persons WHERE personId = ?");
const QString s_selectPerson = QStringLiteral("SELECT personId FROM persons WHERE contactId = ?");
const QString s_personExists = QStringLiteral("SELECT 1 FROM persons WHERE personId = ? LIMIT 1");
const QString s_selectLastPerson = QStringLiteral("SELECT lastPersonID FROM personStoreState");
const QString s_updatePerson = QStringLiteral("UPDATE persons SET personID = ? WHERE contactID = ?");
const QString s_insertContact = QStringLiteral("INSERT INTO persons VALUES (?, ?)");
const QString s_deletePerson = QStringLiteral("DELETE FROM persons WHERE personId = ?");
const QString s_deleteContact = QStringLiteral("DELETE FROM persons WHERE contactId = ?");
const QString s_replaceContact = QStringLiteral("UPDATE persons SET contactID = ? WHERE contactID = ?");

const QString s_notOpen = QStringLiteral("the database is not open");
const QString s_readOnly = QStringLiteral("the database is read-only");
const QString s_notSetUp = QStringLiteral("the database could not be set up");
const QString s_noNumberLeft = QStringLiteral("no person number is left");
const QString s_pairsUnreadable = QStringLiteral("the pairs declared distinct could not be read");

PersonManager *s_instance = nullptr;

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

QString describe(PersonManager::Failure failure)
{
    switch (failure) {
    case PersonManager::Failure::NotAPersonDatabase:
        return QStringLiteral("it is another program's database");
    case PersonManager::Failure::ReadOnly:
        return QStringLiteral("it is read-only and has no persons table");
    case PersonManager::Failure::Busy:
        return QStringLiteral("another program holds it");
    case PersonManager::Failure::DiskFull:
        return QStringLiteral("the disk is full");
    default:
        return QStringLiteral("it is no usable SQLite database");
    }
}

/** How a change ended: why it failed, with what the caller needs to know about it. */
struct ChangeResult {
    PersonManager::Failure failure = PersonManager::Failure::None;
    // Set when the database failed, for the warning.
    QString errorText;
    QString uri;
    QString contact;
};
}

class PersonManagerPrivate
{
public:
    using Failure = PersonManager::Failure;

    PersonManagerPrivate(PersonManager *manager, const QString &connectionName);
    Q_DISABLE_COPY(PersonManagerPrivate)

    /** Starts following the other connections' changes; true when that read every row into @p rows. */
    bool startFollowing(QMultiHash<QString, QString> *rows);
    /** Starts following the pairs the other connections declare distinct. */
    void startFollowingDistinct();
    void watchFile();
    void catchUp();
    /** Announces the pairs declared or taken back by other connections, and by this one when it follows none. */
    void catchUpDistinct();
    void announceOwnDistinct(const DistinctPairs::Pair &pair, bool stored);
    void announce(const QVector<PersonChange> &changes);
    /** This connection's own changes: recorded so that reading them back announces nothing, then announced. */
    void announceOwn(const QStringList &contacts, qlonglong personNumber);
    void announce(const QString &contactUri, qlonglong personNumber);
    void close();

    /** Why no change can be made now, if so. */
    ChangeResult checkWritable();
    ChangeResult failureOf(const QSqlQuery &query) const;
    ChangeResult failureOf(const QSqlError &error) const;
    static ChangeResult failureOf(const Transaction &transaction);
    /** Records how a query of the stored persons ended; a failing database is logged. */
    void finishRead(const ChangeResult &result);
    /** Reads what other connections changed, inside the write transaction just begun. */
    void readOthersChanges(QVector<PersonChange> *changes);
    /** Marks this connection's changes as read, inside its write transaction. */
    qlonglong readOwnLastChange() const;
    /** Runs @p write in a write transaction, committed when it succeeds. */
    template<typename Write>
    ChangeResult writeInTransaction(Write write);
    /**
     * writeInTransaction() for a change of persons: what other connections changed
     * before comes in @p others, and this one's own change is marked as read.
     */
    template<typename Write>
    ChangeResult writePersons(QVector<PersonChange> *others, Write write);

    /** The new person's number, or the first named person's after checking that each exists. */
    ChangeResult choosePerson(const QVector<qlonglong> &numbers, const QStringList &personUris, qlonglong *target, QStringList *moved);
    ChangeResult writeMerge(const QVector<qlonglong> &numbers, const QStringList &personUris, const QStringList &contactUris,
                             qlonglong *target, QStringList *moved, QVector<PersonChange> *others);
    ChangeResult writeUnmerge(const QString &id, QStringList *removed, QVector<PersonChange> *others);
    /** What storing contacts under new URIs changed. */
    struct Replacements {
        struct Contact {
            QString storedUri;
            QString currentUri;
            qlonglong personNumber;
        };
        /** A pair declared distinct as it was stored, and as it is stored now: empty when it was there already. */
        struct Pair {
            DistinctPairs::Pair stored;
            DistinctPairs::Pair current;
        };
        QVector<Contact> contacts;
        QVector<Pair> pairs;
    };
    ChangeResult writeReplacements(const QHash<QString, QString> &currentUris, Replacements *replacements, QVector<PersonChange> *others);
    /** The part of writeReplacements() for the pairs declared distinct. */
    ChangeResult writeReplacedPairs(const QHash<QString, QString> &currentUris, Replacements *replacements);
    /** The person number of @p contactUri in @p number, 0 when it is stored nowhere. */
    ChangeResult readPerson(const QString &contactUri, qlonglong *number) const;
    /** Stores (@p store) or deletes every one of @p pairs; @p changed gets those that changed the table. */
    ChangeResult writeDistinct(const QVector<DistinctPairs::Pair> &pairs, bool store, QVector<DistinctPairs::Pair> *changed);
    /** Records or forgets every contact of @p contactUris paired with every one of @p otherContactUris, for the public functions. */
    bool changeDistinct(const QStringList &contactUris, const QStringList &otherContactUris, bool store);

    /** @p personUri when it names a stored person, read without writing; else a null string (lastFailure()). */
    QString storedPerson(const QString &personUri);
    /** Appends the contacts of person @p number to @p contacts; false, saying why in @p failure, when the database failed. */
    bool readContacts(qlonglong number, QStringList *contacts, ChangeResult *failure = nullptr) const;

    PersonManager *const q;
    PersonDatabase db;
    Failure databaseFailure = Failure::None;
    ChangeResult lastResult;
    PersonChangeFeed feed;
    DistinctPairs distinct;
    DatabaseWatcher *watcher = nullptr;
};

PersonManagerPrivate::PersonManagerPrivate(PersonManager *manager, const QString &connectionName)
    : q(manager)
    , db(connectionName)
{
}

bool PersonManagerPrivate::startFollowing(QMultiHash<QString, QString> *rows)
{
    if (feed.isFollowing() || !db.isOpen() || !feed.start(db, rows)) {
        return false;
    }
    watchFile();
    return true;
}

void PersonManagerPrivate::startFollowingDistinct()
{
    if (!distinct.isFollowing() && db.isOpen() && distinct.start(db)) {
        watchFile();
    }
}

void PersonManagerPrivate::watchFile()
{
    // File events need an event loop; without one, changes show at this connection's next
    // write. A database in memory belongs to this connection alone: nobody else changes it.
    if (watcher || !QCoreApplication::instance() || db.path() == s_inMemoryPath) {
        return;
    }
    watcher = new DatabaseWatcher(db.path(), q);
    QObject::connect(watcher, &DatabaseWatcher::changed, q, [this] {
        catchUp();
    });
}

void PersonManagerPrivate::catchUp()
{
    if (db.isOpen()) {
        announce(feed.catchUp(db));
        catchUpDistinct();
    }
}

void PersonManagerPrivate::catchUpDistinct()
{
    QVector<DistinctPairs::Pair> added;
    QVector<DistinctPairs::Pair> removed;
    distinct.catchUp(db, &added, &removed);
    for (const DistinctPairs::Pair &pair : qAsConst(added)) {
        Q_EMIT q->distinctPairRecorded(pair.first, pair.second);
    }
    for (const DistinctPairs::Pair &pair : qAsConst(removed)) {
        Q_EMIT q->distinctPairForgotten(pair.first, pair.second);
    }
}

void PersonManagerPrivate::announceOwnDistinct(const DistinctPairs::Pair &pair, bool stored)
{
    if (stored) {
        Q_EMIT q->distinctPairRecorded(pair.first, pair.second);
    } else {
        Q_EMIT q->distinctPairForgotten(pair.first, pair.second);
    }
}

void PersonManagerPrivate::announce(const QVector<PersonChange> &changes)
{
    for (const PersonChange &change : changes) {
        announce(change.contactUri, change.personNumber);
    }
}

void PersonManagerPrivate::announceOwn(const QStringList &contacts, qlonglong personNumber)
{
    for (const QString &contactUri : contacts) {
        feed.record(contactUri, personNumber);
        announce(contactUri, personNumber);
    }
}

void PersonManagerPrivate::announce(const QString &contactUri, qlonglong personNumber)
{
    if (personNumber > 0) {
        Q_EMIT q->contactAddedToPerson(contactUri, personUriForNumber(personNumber));
    } else {
        Q_EMIT q->contactRemovedFromPerson(contactUri);
    }
}

void PersonManagerPrivate::close()
{
    delete watcher;
    watcher = nullptr;
    db.close();
}

ChangeResult PersonManagerPrivate::checkWritable()
{
    if (!db.isOpen()) {
        return {databaseFailure == Failure::None ? Failure::Unusable : databaseFailure, s_notOpen, {}, {}};
    }
    if (db.isReadOnly()) {
        return {Failure::ReadOnly, s_readOnly, {}, {}};
    }
    const Failure setUpFailure = db.setUp();
    if (setUpFailure != Failure::None) {
        return {setUpFailure, s_notSetUp, {}, {}};
    }
    return {};
}

ChangeResult PersonManagerPrivate::failureOf(const QSqlQuery &query) const
{
    return failureOf(query.lastError());
}

ChangeResult PersonManagerPrivate::failureOf(const QSqlError &error) const
{
    return {db.failureOf(error), db.errorText(error), {}, {}};
}

void PersonManagerPrivate::finishRead(const ChangeResult &result)
{
    if (result.failure == Failure::None) {
        lastResult = result;
    } else if (!db.isOpen()) {
        // Said once, when the database was opened.
        lastResult = {databaseFailure == Failure::None ? Failure::Unusable : databaseFailure, s_notOpen, {}, {}};
    } else {
        lastResult = result;
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't read the persons of the database at" << db.path() << "-" << result.errorText;
    }
}

ChangeResult PersonManagerPrivate::failureOf(const Transaction &transaction)
{
    return {transaction.failure(), transaction.errorText(), {}, {}};
}

void PersonManagerPrivate::readOthersChanges(QVector<PersonChange> *changes)
{
    // Holding the write lock, this sees every change before this connection's own.
    // Should the read fail, the next look from the event loop reads them.
    if (feed.isFollowing()) {
        feed.readChanges(db, changes);
    }
}

qlonglong PersonManagerPrivate::readOwnLastChange() const
{
    return feed.isFollowing() ? db.lastChange() : -1;
}

template<typename Write>
ChangeResult PersonManagerPrivate::writeInTransaction(Write write)
{
    const ChangeResult writable = checkWritable();
    if (writable.failure != Failure::None) {
        return writable;
    }
    Transaction transaction(db, Transaction::Write);
    if (!transaction.isOpen()) {
        return failureOf(transaction);
    }
    const ChangeResult result = write();
    if (result.failure != Failure::None) {
        return result;
    }
    if (!transaction.commit()) {
        return failureOf(transaction);
    }
    return {};
}

template<typename Write>
ChangeResult PersonManagerPrivate::writePersons(QVector<PersonChange> *others, Write write)
{
    qlonglong lastChange = -1;
    const ChangeResult result = writeInTransaction([&] {
        readOthersChanges(others);
        const ChangeResult written = write();
        if (written.failure == Failure::None) {
            lastChange = readOwnLastChange();
        }
        return written;
    });
    if (result.failure == Failure::None) {
        feed.setLastChange(lastChange);
    }
    return result;
}

bool PersonManagerPrivate::readContacts(qlonglong number, QStringList *contacts, ChangeResult *failure) const
{
    const PreparedQuery query = db.runPrepared(s_selectContacts, {number});
    while (query->next()) {
        contacts->append(query->value(0).toString());
    }
    // A row that cannot be read ends the rows as the last one would, with an error.
    if (query->isActive() && !query->lastError().isValid()) {
        return true;
    }
    if (failure) {
        *failure = failureOf(*query);
    }
    return false;
}

QString PersonManagerPrivate::storedPerson(const QString &personUri)
{
    const qlonglong number = personNumber(personUri);
    if (number > 0) {
        const PreparedQuery exists = db.runPrepared(s_personExists, {number});
        if (exists->next()) {
            lastResult = ChangeResult();
            return personUri;
        }
        if (!exists->isActive() || exists->lastError().isValid()) {
            finishRead(failureOf(*exists));
            return QString();
        }
    }
    lastResult = {Failure::NotAPerson, {}, personUri, {}};
    return QString();
}

ChangeResult PersonManagerPrivate::choosePerson(const QVector<qlonglong> &numbers, const QStringList &personUris, qlonglong *target,
                                                 QStringList *moved)
{
    if (numbers.isEmpty()) {
        // The highest number ever stored, not the highest stored now: a person that is
        // gone keeps its number.
        const PreparedQuery query = db.runPrepared(s_selectLastPerson);
        if (!query->next()) {
            return failureOf(*query);
        }
        const qlonglong last = query->value(0).toLongLong();
        if (last == std::numeric_limits<qlonglong>::max()) {
            return {Failure::Unusable, s_noNumberLeft, {}, {}};
        }
        *target = last + 1;
        return {};
    }

    *target = numbers.constFirst();
    {
        const PreparedQuery exists = db.runPrepared(s_personExists, {*target});
        if (!exists->isActive()) {
            return failureOf(*exists);
        }
        if (!exists->next()) {
            return {Failure::NotAPerson, {}, personUris.constFirst(), {}};
        }
    }
    for (int i = 1; i < numbers.size(); ++i) {
        const int before = moved->size();
        ChangeResult failure;
        if (!readContacts(numbers.at(i), moved, &failure)) {
            return failure;
        }
        if (moved->size() == before) {
            return {Failure::NotAPerson, {}, personUris.at(i), {}};
        }
    }
    return {};
}

ChangeResult PersonManagerPrivate::writeMerge(const QVector<qlonglong> &numbers, const QStringList &personUris, const QStringList &contactUris,
                                               qlonglong *target, QStringList *moved, QVector<PersonChange> *others)
{
    // The number is chosen inside the write transaction, so two processes merging at
    // the same time never hand out the same new person.
    return writePersons(others, [&]() -> ChangeResult {
        const ChangeResult chosen = choosePerson(numbers, personUris, target, moved);
        if (chosen.failure != Failure::None) {
            return chosen;
        }
        // Looked up before anything is written, so the report names the person holding it.
        for (const QString &contactUri : contactUris) {
            const PreparedQuery holder = db.runPrepared(s_selectPerson, {contactUri});
            if (holder->next()) {
                return {Failure::ContactInPerson, {}, personUriForNumber(holder->value(0).toString()), contactUri};
            }
            if (!holder->isActive()) {
                return failureOf(*holder);
            }
        }
        for (const QString &contactUri : qAsConst(*moved)) {
            const PreparedQuery update = db.runPrepared(s_updatePerson, {*target, contactUri});
            if (!update->isActive()) {
                return failureOf(*update);
            }
        }
        for (const QString &contactUri : contactUris) {
            const PreparedQuery insert = db.runPrepared(s_insertContact, {contactUri, *target});
            if (!insert->isActive()) {
                return failureOf(*insert);
            }
        }
        return {};
    });
}

ChangeResult PersonManagerPrivate::writeUnmerge(const QString &id, QStringList *removed, QVector<PersonChange> *others)
{
    // Reading and deleting in one transaction: a contact that another process adds to
    // the person meanwhile is either deleted and announced, or stays.
    return writePersons(others, [&]() -> ChangeResult {
        if (isPersonUri(id)) {
            const qlonglong number = personNumber(id);
            ChangeResult failure;
            if (!readContacts(number, removed, &failure)) {
                return failure;
            }
            const PreparedQuery deletion = db.runPrepared(s_deletePerson, {number});
            return deletion->isActive() ? ChangeResult() : failureOf(*deletion);
        }
        removed->append(id);
        const PreparedQuery deletion = db.runPrepared(s_deleteContact, {id});
        return deletion->isActive() ? ChangeResult() : failureOf(*deletion);
    });
}

ChangeResult PersonManagerPrivate::readPerson(const QString &contactUri, qlonglong *number) const
{
    const PreparedQuery query = db.runPrepared(s_selectPerson, {contactUri});
    *number = query->next() ? query->value(0).toLongLong() : 0;
    return query->isActive() ? ChangeResult() : failureOf(*query);
}

ChangeResult PersonManagerPrivate::writeReplacements(const QHash<QString, QString> &currentUris, Replacements *replacements,
                                                     QVector<PersonChange> *others)
{
    return writePersons(others, [&]() -> ChangeResult {
        for (auto it = currentUris.cbegin(); it != currentUris.cend(); ++it) {
            qlonglong person = 0;
            qlonglong holder = 0;
            ChangeResult result = readPerson(it.key(), &person);
            if (result.failure == Failure::None && person > 0) {
                result = readPerson(it.value(), &holder);
            }
            if (result.failure != Failure::None) {
                return result;
            }
            if (person == 0 || holder > 0) {
                continue;
            }
            const PreparedQuery update = db.runPrepared(s_replaceContact, {it.value(), it.key()});
            if (!update->isActive()) {
                return failureOf(*update);
            }
            replacements->contacts.append({it.key(), it.value(), person});
        }
        return writeReplacedPairs(currentUris, replacements);
    });
}

ChangeResult PersonManagerPrivate::writeReplacedPairs(const QHash<QString, QString> &currentUris, Replacements *replacements)
{
    QSet<DistinctPairs::Pair> pairs;
    if (!DistinctPairs::read(db, &pairs)) {
        return {Failure::Unusable, s_pairsUnreadable, {}, {}};
    }
    for (const DistinctPairs::Pair &pair : qAsConst(pairs)) {
        const DistinctPairs::Pair current =
            DistinctPairs::ordered(currentUris.value(pair.first, pair.first), currentUris.value(pair.second, pair.second));
        if (current == pair || current.first == current.second) {
            continue;
        }
        bool removed = false;
        const QSqlQuery removal = DistinctPairs::remove(db, pair, &removed);
        if (!removal.isActive()) {
            return failureOf(removal);
        }
        bool added = false;
        const QSqlQuery insertion = DistinctPairs::insert(db, current, &added);
        if (!insertion.isActive()) {
            return failureOf(insertion);
        }
        replacements->pairs.append({pair, added ? current : DistinctPairs::Pair()});
    }
    return {};
}

ChangeResult PersonManagerPrivate::writeDistinct(const QVector<DistinctPairs::Pair> &pairs, bool store, QVector<DistinctPairs::Pair> *changed)
{
    return writeInTransaction([&] {
        for (const DistinctPairs::Pair &pair : pairs) {
            bool pairChanged = false;
            const QSqlQuery query = store ? DistinctPairs::insert(db, pair, &pairChanged) : DistinctPairs::remove(db, pair, &pairChanged);
            if (!query.isActive()) {
                return failureOf(query);
            }
            if (pairChanged) {
                changed->append(pair);
            }
        }
        return ChangeResult();
    });
}

bool PersonManagerPrivate::changeDistinct(const QStringList &contactUris, const QStringList &otherContactUris, bool store)
{
    for (const QStringList &uris : {contactUris, otherContactUris}) {
        for (const QString &uri : uris) {
            if (isPersonUri(uri)) {
                lastResult = {Failure::NotAContactPair, {}, uri, {}};
                return false;
            }
        }
    }
    QVector<DistinctPairs::Pair> pairs;
    for (const QString &contactUri : contactUris) {
        for (const QString &otherContactUri : otherContactUris) {
            if (contactUri == otherContactUri) {
                lastResult = {Failure::NotAContactPair, {}, contactUri, {}};
                return false;
            }
            pairs.append(DistinctPairs::ordered(contactUri, otherContactUri));
        }
    }
    QVector<DistinctPairs::Pair> changed;
    const ChangeResult result = pairs.isEmpty() ? ChangeResult() : writeDistinct(pairs, store, &changed);
    // A failed transaction is rolled back whole: none of the pairs changed.
    if (result.failure != Failure::None) {
        changed.clear();
    }
    for (const DistinctPairs::Pair &pair : qAsConst(changed)) {
        distinct.record(pair, store);
    }
    // What others declared before is announced first, whatever became of this change;
    // whoever hears of it may query, so the result is recorded after.
    catchUpDistinct();
    lastResult = result;
    if (result.failure != Failure::None) {
        qCWarning(LUMO_PEOPLE_CORE) << (store ? "Couldn't declare distinct" : "Couldn't take back declaring distinct") << contactUris
                                    << otherContactUris << "in the database at" << db.path() << "-" << result.errorText;
        return false;
    }
    for (const DistinctPairs::Pair &pair : qAsConst(changed)) {
        announceOwnDistinct(pair, store);
    }
    return true;
}

PersonManager::PersonManager(const QString &databasePath, QObject *parent)
    : PersonManager(databasePath, nextConnectionName(), parent)
{
}

PersonManager::PersonManager(const QString &databasePath, const QString &connectionName, QObject *parent)
    : QObject(parent)
    , d(new PersonManagerPrivate(this, connectionName))
{
    d->databaseFailure = d->db.open(databasePath);
    if (d->databaseFailure != Failure::None) {
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't open the database at" << databasePath << "-" << describe(d->databaseFailure);
    }
}

PersonManager::~PersonManager()
{
    d->close();
}

PersonManager *PersonManager::instance(const QString &databasePath)
{
    if (!s_instance) {
        s_instance = new PersonManager(databasePath.isEmpty() ? defaultDatabasePath() : databasePath, s_instanceConnectionName, nullptr);
        // The instance is never deleted; its connection still closes with the application.
        qAddPostRoutine(&PersonManager::closeInstance);
    }
    return s_instance;
}

void PersonManager::closeInstance()
{
    s_instance->d->close();
}

bool PersonManager::isUsable() const
{
    return d->databaseFailure == Failure::None;
}

PersonManager::Failure PersonManager::databaseFailure() const
{
    return d->databaseFailure;
}

PersonManager::Failure PersonManager::lastFailure() const
{
    return d->lastResult.failure;
}

QString PersonManager::lastFailureUri() const
{
    return d->lastResult.uri;
}

QString PersonManager::lastFailureContact() const
{
    return d->lastResult.contact;
}

void PersonManager::setBusyTimeout(int milliseconds)
{
    d->db.setBusyTimeout(milliseconds);
}

QMultiHash<QString, QString> PersonManager::allPersons() const
{
    QMultiHash<QString, QString> persons;
    // A reader of every row is about to follow the changes: it starts from what it read.
    if (d->startFollowing(&persons)) {
        d->finishRead(ChangeResult());
        return persons;
    }
    persons.clear();
    QSqlError error;
    if (PersonChangeFeed::readPersons(d->db, nullptr, &persons, &error)) {
        d->finishRead(ChangeResult());
        return persons;
    }
    // Part of the rows would show merged persons as split.
    d->finishRead(d->failureOf(error));
    return {};
}

QStringList PersonManager::contactsForPersonUri(const QString &personUri) const
{
    QStringList contacts;
    ChangeResult result;
    const qlonglong number = personNumber(personUri);
    if (number > 0 && !d->readContacts(number, &contacts, &result)) {
        contacts.clear();
    }
    d->finishRead(result);
    return contacts;
}

QString PersonManager::personUriForContact(const QString &contactUri) const
{
    const PreparedQuery query = d->db.runPrepared(s_selectPerson, {contactUri});
    if (query->next()) {
        d->finishRead(ChangeResult());
        return personUriForNumber(query->value(0).toLongLong());
    }
    d->finishRead(query->isActive() && !query->lastError().isValid() ? ChangeResult() : d->failureOf(*query));
    return QString();
}

QString PersonManager::mergeContacts(const QStringList &ids)
{
    QStringList personUris;
    QStringList contactUris;
    for (const QString &id : ids) {
        (isPersonUri(id) ? personUris : contactUris).append(id);
    }
    // Naming a person or contact twice merges it once.
    personUris.removeDuplicates();
    contactUris.removeDuplicates();
    if (personUris.size() + contactUris.size() < 2) {
        // One person named more than once is merged already.
        if (ids.size() > 1 && personUris.size() == 1) {
            return d->storedPerson(personUris.constFirst());
        }
        d->lastResult = {Failure::TooFewIds, {}, {}, {}};
        return QString();
    }
    QVector<qlonglong> personNumbers;
    personNumbers.reserve(personUris.size());
    for (const QString &uri : qAsConst(personUris)) {
        const qlonglong number = personNumber(uri);
        if (number == 0) {
            qCWarning(LUMO_PEOPLE_CORE) << "Refusing to merge the malformed person URI" << uri;
            d->lastResult = {Failure::NotAPerson, {}, uri, {}};
            return QString();
        }
        personNumbers.append(number);
    }

    qlonglong target = 0;
    QStringList movedContacts;
    QVector<PersonChange> othersChanges;
    const ChangeResult result = d->writeMerge(personNumbers, personUris, contactUris, &target, &movedContacts, &othersChanges);
    // What others changed before this merge is announced first, whatever became of it;
    // whoever hears of it may query, so the result is recorded after.
    d->announce(othersChanges);
    d->lastResult = result;
    if (result.failure != Failure::None) {
        // A refusal of the ids is the caller's to report; a failing database is logged.
        if (!result.errorText.isEmpty()) {
            qCWarning(LUMO_PEOPLE_CORE) << "Couldn't merge" << ids << "in the database at" << d->db.path() << "-" << result.errorText;
        }
        return QString();
    }
    d->announceOwn(movedContacts, target);
    d->announceOwn(contactUris, target);
    return personUriForNumber(target);
}

QList<QPair<QString, QString>> PersonManager::distinctPairs() const
{
    QSet<DistinctPairs::Pair> pairs;
    DistinctPairs::read(d->db, &pairs);
    QList<QPair<QString, QString>> sorted(pairs.cbegin(), pairs.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool PersonManager::recordDistinctPair(const QString &contactUri, const QString &otherContactUri)
{
    return d->changeDistinct({contactUri}, {otherContactUri}, true);
}

bool PersonManager::recordDistinctContacts(const QStringList &contactUris, const QStringList &otherContactUris)
{
    return d->changeDistinct(contactUris, otherContactUris, true);
}

bool PersonManager::forgetDistinctPair(const QString &contactUri, const QString &otherContactUri)
{
    return d->changeDistinct({contactUri}, {otherContactUri}, false);
}

bool PersonManager::replaceContactUris(const QHash<QString, QString> &currentUris)
{
    PersonManagerPrivate::Replacements replacements;
    QVector<PersonChange> othersChanges;
    const ChangeResult result = d->writeReplacements(currentUris, &replacements, &othersChanges);
    if (result.failure == Failure::None) {
        // Recorded as this connection's own before it looks for what the others declared.
        for (const PersonManagerPrivate::Replacements::Pair &pair : qAsConst(replacements.pairs)) {
            d->distinct.record(pair.stored, false);
            if (!pair.current.first.isEmpty()) {
                d->distinct.record(pair.current, true);
            }
        }
    }
    // What others changed before is announced first, whatever became of this change.
    d->announce(othersChanges);
    d->catchUpDistinct();
    if (result.failure != Failure::None) {
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't store" << currentUris.size() << "contacts under their new URIs in the database at"
                                    << d->db.path() << "-" << result.errorText;
        return false;
    }
    for (const PersonManagerPrivate::Replacements::Contact &contact : qAsConst(replacements.contacts)) {
        d->announceOwn({contact.storedUri}, 0);
        d->announceOwn({contact.currentUri}, contact.personNumber);
    }
    for (const PersonManagerPrivate::Replacements::Pair &pair : qAsConst(replacements.pairs)) {
        d->announceOwnDistinct(pair.stored, false);
        if (!pair.current.first.isEmpty()) {
            d->announceOwnDistinct(pair.current, true);
        }
    }
    return true;
}

bool PersonManager::unmergeContact(const QString &id)
{
    // A malformed person URI names no person, so nothing is stored under it.
    if (isPersonUri(id) && personNumber(id) == 0) {
        d->lastResult = ChangeResult();
        return true;
    }
    QStringList removedContacts;
    QVector<PersonChange> othersChanges;
    const ChangeResult result = d->writeUnmerge(id, &removedContacts, &othersChanges);
    d->announce(othersChanges);
    d->lastResult = result;
    if (result.failure != Failure::None) {
        qCWarning(LUMO_PEOPLE_CORE) << "Couldn't unmerge" << id << "in the database at" << d->db.path() << "-" << result.errorText;
        return false;
    }
    d->announceOwn(removedContacts, 0);
    return true;
}

void PersonManager::connectNotify(const QMetaMethod &signal)
{
    std::function<void()> follow;
    if (signal == QMetaMethod::fromSignal(&PersonManager::contactAddedToPerson)
        || signal == QMetaMethod::fromSignal(&PersonManager::contactRemovedFromPerson)) {
        follow = [this] {
            d->startFollowing(nullptr);
        };
    } else if (signal == QMetaMethod::fromSignal(&PersonManager::distinctPairRecorded)
               || signal == QMetaMethod::fromSignal(&PersonManager::distinctPairForgotten)) {
        follow = [this] {
            d->startFollowingDistinct();
        };
    } else {
        return;
    }
    // The connection may only be used in its own thread.
    if (QThread::currentThread() == thread()) {
        follow();
    } else {
        QMetaObject::invokeMethod(this, follow, Qt::QueuedConnection);
    }
}
