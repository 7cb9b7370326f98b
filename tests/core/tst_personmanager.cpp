// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/personmanager.h>

#include "damagedpersons.h"
#include "filepermissions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sqlite3.h>

#include <limits>
#include <memory>

// Tests how PersonManager stores which contacts form a person, using real SQLite files. Many tests
// build a Fixture, seed it with known merges, act, and compare the table, the signals and the
// failure reported. To make SQLite fail, a test fetches the manager's own handle through
// newConnectionName and sqliteHandle; RawDatabase stands for another program at the same file. The
// program is also its own helper process: startHelper launches it again with an option, and main
// then runs a worker instead of the tests.
Q_DECLARE_METATYPE(PersonManager::Failure)

namespace
{
// These options select a helper in main. The merge worker takes a database path and a prefix; the
// other helpers take the path, and the instance helper may get s_withoutApplication after it.
const QString s_workerOption = QStringLiteral("--merge-worker");
const QString s_readOnlyOption = QStringLiteral("--read-only-worker");
const QString s_readerOption = QStringLiteral("--reader");
const QString s_instanceOption = QStringLiteral("--instance-merge");
const QString s_withoutApplication = QStringLiteral("without-application");
// Used by the worker's loop and by the parent's checks, so both sides agree on the number of lines
// to expect.
const int s_workerMerges = 300;
// More changes than the change log keeps.
const int s_bulkContacts = 12000;

using Rows = QMultiHash<QString, QString>;
using Signal = QList<QVariant>;
using Failure = PersonManager::Failure;

/** A person manager on a database of its own, with spies on both signals. */
struct Fixture {
    Fixture()
        : manager(new PersonManager(path()))
        , added(manager.get(), &PersonManager::contactAddedToPerson)
        , removed(manager.get(), &PersonManager::contactRemovedFromPerson)
    {
    }

    QString path() const
    {
        return dir.filePath(QStringLiteral("persondb"));
    }

    // The order of these members matters. The manager needs the folder's path and the spies need
    // the manager, so they are built in this order; on the way out the manager closes its database
    // before the folder is deleted.
    QTemporaryDir dir;
    // Held by pointer so that a test can destroy the manager and close the database while the
    // folder and its file remain.
    std::unique_ptr<PersonManager> manager;
    QSignalSpy added;
    QSignalSpy removed;
};

/** Runs @p ids through a merge that must succeed with @p expected, and forgets its signals. */
void seed(Fixture &f, const QStringList &ids, const QString &expected)
{
    // A failing comparison returns from this helper, not from the test that called it; the test is
    // still marked as failed. The removal spy is not cleared, so a merge that wrongly announced a
    // removal would show up later.
    QCOMPARE(f.manager->mergeContacts(ids), expected);
    f.added.clear();
}

// Builds what the spy should hold: one entry for each contact, in order, with the contact first
// and the person second. A spy is itself a list of argument lists, so the two compare directly.
QList<Signal> addedSignals(const QStringList &contacts, const QString &person)
{
    QList<Signal> result;
    for (const QString &contact : contacts) {
        result.append(Signal{contact, person});
    }
    return result;
}

// Removals carry the contact alone, without the person it left.
QList<Signal> removedSignals(const QStringList &contacts)
{
    QList<Signal> result;
    for (const QString &contact : contacts) {
        result.append(Signal{contact});
    }
    return result;
}

// A list of ids as the log writes it: Qt 6 names the container, Qt 5 does not.
QString loggedIds(const QStringList &ids)
{
    QString text;
    // The temporary QDebug ends with this statement, and by then the text has been written
    // completely. For a:1 and a:2 it reads ("a:1", "a:2"), with QList in front under Qt 6.
    QDebug(&text).nospace() << ids;
    return text;
}

/** The connection registered since the registry held @p before. */
QString newConnectionName(const QStringList &before)
{
    // The caller has to take its list before it creates the manager, and create just one, since
    // the first unknown name is returned. An empty string means that no connection was added.
    const QStringList after = QSqlDatabase::connectionNames();
    for (const QString &name : after) {
        if (!before.contains(name)) {
            return name;
        }
    }
    return QString();
}

// Returns the handle inside Qt's connection, or null if the driver is not SQLite's. Passing false
// keeps the lookup from opening the connection. The handle still belongs to Qt and must not be
// closed here, and using it requires that the test and Qt's driver share one SQLite library.
sqlite3 *sqliteHandle(const QString &connectionName)
{
    const QVariant handle = QSqlDatabase::database(connectionName, false).driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** A connection of another program to the file at @p path, closed with the object. */
class RawDatabase
{
public:
    explicit RawDatabase(const QString &path)
    {
        // Creates the file when it does not exist, which the tests with older and foreign
        // databases use to build their files.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDatabase()
    {
        // SQLite refuses to close a connection that still has prepared statements, so whoever
        // prepares one through handle() has to finalize it first.
        sqlite3_close(m_db);
    }
    // A copy would close the same connection a second time.
    Q_DISABLE_COPY(RawDatabase)

    /** Runs @p sql; SQLite's result code. */
    int exec(const QString &sql)
    {
        // Runs several statements separated by semicolons and stops at the first that fails; rows
        // they produce are dropped.
        return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }

    sqlite3 *handle() const
    {
        return m_db;
    }

    /** Reads once, which keeps the write-ahead log's shared memory open as any reader does. */
    bool read()
    {
        return exec(QStringLiteral("SELECT COUNT(*) FROM persons")) == SQLITE_OK;
    }

private:
    sqlite3 *m_db = nullptr;
};

/**
 * The worker half of the concurrency test: opens the database, says "ready", waits for a
 * line on standard input, then merges fresh contact pairs and prints each result.
 */
int runMergeWorker(const QString &databasePath, const QString &prefix)
{
    // Opened before "ready" is printed, so that the parent can hold back both workers until
    // neither has any setup left to do.
    PersonManager manager(databasePath);
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    // Blocks until the parent sends its line, which is the common start signal.
    QTextStream(stdin).readLine();
    for (int i = 0; i < s_workerMerges; ++i) {
        // With the prefix "first" the pairs are first:0:a and first:0:b, then first:1:a and so on.
        // Two workers never share a contact, so the person numbers are what they compete for.
        const QString pair = prefix + QLatin1Char(':') + QString::number(i);
        // Qt::endl flushes, so each result reaches the parent at once. A failed merge returns a
        // null string and prints an empty line, which keeps line i matched to pair i.
        out << manager.mergeContacts({pair + QStringLiteral(":a"), pair + QStringLiteral(":b")}) << Qt::endl;
    }
    return 0;
}

/**
 * A process that may not write the database: prints whether it is usable, its persons,
 * and what became of a merge and an unmerge, one "key=value" line each.
 */
int runReadOnlyWorker(const QString &databasePath)
{
    // A privileged user could write in spite of the file permissions. If that ability cannot be
    // given up, the exit code 2 makes the parent's test fail rather than pass for the wrong
    // reason.
    if (!dropFilePermissionOverrides()) {
        return 2;
    }
    PersonManager manager(databasePath);
    QTextStream out(stdout);
    QStringList contacts = manager.allPersons().values(QStringLiteral("orvel://1"));
    // The hash gives its values in no fixed order, so they are sorted before being printed for an
    // exact comparison.
    contacts.sort();
    out << "usable=" << manager.isUsable() << Qt::endl;
    out << "contacts=" << contacts.join(QLatin1Char(',')) << Qt::endl;
    out << "person=" << manager.personUriForContact(QStringLiteral("a:1")) << Qt::endl;
    out << "merge=" << manager.mergeContacts({QStringLiteral("new:1"), QStringLiteral("new:2")}) << Qt::endl;
    // Read before the unmerge below, which replaces the recorded failure with its own.
    out << "mergeFailure=" << int(manager.lastFailure()) << Qt::endl;
    out << "unmerge=" << manager.unmergeContact(QStringLiteral("a:1")) << Qt::endl;
    out << "unmergeFailure=" << int(manager.lastFailure()) << Qt::endl;
    return 0;
}

/**
 * Another program reading the database while this one writes: on "hold" it begins a read
 * transaction, on "release" it ends it, on "count" it counts the rows; each command
 * answers one line, the count or "ok", or the error.
 */
int runReader(const QString &databasePath)
{
    // A plain Qt connection rather than a PersonManager, so this process does nothing to the
    // database beyond the reads it is told to make.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    db.setDatabaseName(databasePath);
    QTextStream out(stdout);
    if (!db.open()) {
        // Ends before "ready" is printed; the parent then reads an empty line and its first
        // comparison fails.
        return 2;
    }
    QTextStream in(stdin);
    QSqlQuery query(db);
    out << "ready" << Qt::endl;
    // readLine returns a null string at the end of input, so the loop ends when the parent closes
    // the write channel.
    for (QString command = in.readLine(); !command.isNull(); command = in.readLine()) {
        bool ok = false;
        if (command == QLatin1String("hold")) {
            // BEGIN alone takes no snapshot in SQLite; the first read does. The count is what pins
            // the state that the later "count" must still see.
            ok = query.exec(QStringLiteral("BEGIN")) && query.exec(QStringLiteral("SELECT COUNT(*) FROM persons")) && query.next();
        } else if (command == QLatin1String("release")) {
            ok = query.exec(QStringLiteral("COMMIT"));
        } else if (command == QLatin1String("count")) {
            ok = query.exec(QStringLiteral("SELECT COUNT(*) FROM persons")) && query.next();
            if (ok) {
                out << query.value(0).toInt() << Qt::endl;
            }
        }
        // A successful count has printed its number already. Everything else answers here, so each
        // command gets exactly one line, which ask relies on.
        if (!ok || command != QLatin1String("count")) {
            out << (ok ? QStringLiteral("ok") : query.lastError().text()) << Qt::endl;
        }
        // A statement left unfinished would hold its snapshot, as an open transaction does.
        query.finish();
    }
    return 0;
}

/** Merges one pair through the process-wide instance and ends, with or without an application object. */
int runInstanceMerge(const QString &databasePath)
{
    // The first call creates the instance at the path and the second fetches it. Nothing destroys
    // it here: what happens to its log is left to the end of the process, which is what the exit
    // test looks at.
    PersonManager::instance(databasePath);
    return PersonManager::instance()->mergeContacts({QStringLiteral("exit:a"), QStringLiteral("exit:b")}).isNull() ? 1 : 0;
}

/** A helper process of this test, started; its errors go to this test's unless @p errors are to be read. */
std::unique_ptr<QProcess> startHelper(const QStringList &arguments, QProcess::ProcessChannelMode errors = QProcess::ForwardedErrorChannel)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(errors);
    // Starts this same executable and returns without waiting. The QProcess kills its child if it
    // is destroyed early, so the caller must keep the pointer until the helper has ended.
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

QByteArray readLine(QProcess &process)
{
    // Waits for a whole line, up to a minute for each piece of output. An empty result means a
    // timeout, an ended process or an empty line; callers compare against a known text, so all of
    // these fail.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(60000)) {
            return QByteArray();
        }
    }
    return process.readLine().trimmed();
}

QByteArray ask(QProcess &process, const QByteArray &command)
{
    // Sends one command and waits for its one answer. No event loop runs here, so waiting for the
    // bytes to be written is what actually sends them.
    process.write(command + '\n');
    process.waitForBytesWritten();
    return readLine(process);
}
}

// The test slots run in the order declared, after initTestCase has created the process-wide
// instance. Two tests use that instance; the others have databases of their own or need none, so
// they do not depend on what ran before them.
class PersonManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void instanceKeepsItsFirstDatabase();
    void metaObjectInterface();
    void newPersonsGetTheNextNumber();
    void numbersAreNeverHandedOutTwice();
    void olderFilesContinueAfterTheirHighestPerson();
    void tooFewIdsMergeNothing_data();
    void tooFewIdsMergeNothing();
    void personNamedAloneStaysAsItIs_data();
    void personNamedAloneStaysAsItIs();
    void mergingPersonsKeepsTheFirst_data();
    void mergingPersonsKeepsTheFirst();
    void refusedMergeChangesNothing_data();
    void refusedMergeChangesNothing();
    void malformedPersonUrisNameNoPerson_data();
    void malformedPersonUrisNameNoPerson();
    void queriesAnswerFromTheTable();
    void unmerge_data();
    void unmerge();
    void replacedContactUrisKeepTheirPersons();
    void dissolvingTakesNoContactUnannounced();
    void contactUrisAreStoredVerbatim_data();
    void contactUrisAreStoredVerbatim();
    void unusableDatabaseFailsCleanly_data();
    void unusableDatabaseFailsCleanly();
    void otherProgramsDatabaseIsLeftUntouched_data();
    void otherProgramsDatabaseIsLeftUntouched();
    void readOnlyDatabaseIsStillRead_data();
    void readOnlyDatabaseIsStillRead();
    void busyDatabaseFailsAfterTheTimeout();
    void failedCommitRollsBack();
    void failedDeleteIsReported_data();
    void failedDeleteIsReported();
    void fullDiskFailsChangesAsFull();
    void damagedPersonsTableFailsEveryRead();
    void exhaustedNumbersFailTheMerge();
    void databaseIsDurable();
    void secondManagerLeavesTheInstanceConnection();
    void concurrentProcessesGetDistinctPersons();
    void othersChangesAreAnnounced_data();
    void othersChangesAreAnnounced();
    void othersChangesComeFirstAndOnce();
    void changesBeyondTheLogAreFound();
    void logIsFoldedBackWhenTheManagerGoes();
    void checkpointsLeaveReadersAlone();
    void instanceFoldsTheLogAtExit_data();
    void instanceFoldsTheLogAtExit();

private:
    // Holds the instance's file for the whole run, since the instance cannot be moved to another
    // path later.
    QTemporaryDir m_instanceDir;
};

void PersonManagerTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_instanceDir.isValid());
    // Has to be the first call, because the path given to the first call is the one that counts.
    // Without it a test calling instance() would get the default database.
    QVERIFY(PersonManager::instance(m_instanceDir.filePath(QStringLiteral("persondb"))));
}

void PersonManagerTest::instanceKeepsItsFirstDatabase()
{
    QTemporaryDir otherDir;
    const QString otherPath = otherDir.filePath(QStringLiteral("persondb"));
    PersonManager *const instance = PersonManager::instance();
    // A different path is ignored: the same object comes back and, as the next check shows, no
    // file is created there.
    QCOMPARE(PersonManager::instance(otherPath), instance);
    QVERIFY(!QFile::exists(otherPath));
    QVERIFY(!instance->parent());
    QVERIFY(instance->isUsable());
    QCOMPARE(instance->databaseFailure(), Failure::None);
    // Passing false only looks the connection up. If it is open, the manager opened it, not this
    // line.
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("orvelPersonsManager"), false);
    QVERIFY(db.isOpen());
    QCOMPARE(db.databaseName(), m_instanceDir.filePath(QStringLiteral("persondb")));
}

// Pins the members that Qt's meta-object system can see, with their return types and order, since
// code that connects or invokes by name depends on them.
void PersonManagerTest::metaObjectInterface()
{
    // The failure reports are plain C++; the distinct pairs come after the merges.
    const QMetaObject &meta = PersonManager::staticMetaObject;
    QCOMPARE(meta.className(), "PersonManager");
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        methods.append(QString::fromLatin1(meta.method(i).typeName()) + QLatin1Char(' ') + QString::fromLatin1(meta.method(i).methodSignature()));
    }
    QCOMPARE(methods, (QStringList{QStringLiteral("void contactRemovedFromPerson(QString)"), QStringLiteral("void contactAddedToPerson(QString,QString)"),
                                   QStringLiteral("void distinctPairRecorded(QString,QString)"), QStringLiteral("void distinctPairForgotten(QString,QString)"),
                                   QStringLiteral("QString mergeContacts(QStringList)"), QStringLiteral("bool unmergeContact(QString)"),
                                   QStringLiteral("bool recordDistinctPair(QString,QString)"), QStringLiteral("bool forgetDistinctPair(QString,QString)")}));
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 0);
    // The failure enum is not registered with the class, which is why the tests declare it as a
    // metatype themselves to use it in data columns.
    QCOMPARE(meta.enumeratorCount() - meta.enumeratorOffset(), 0);
}

// Numbers start at 1 and go up by one for each new person. The spy must show the contacts in the
// order they were passed, each with the number of its person.
void PersonManagerTest::newPersonsGetTheNextNumber()
{
    Fixture f;
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}), QStringLiteral("orvel://1"));
    QCOMPARE(f.manager->lastFailure(), Failure::None);
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}), QStringLiteral("orvel://2"));
    QCOMPARE(f.added, addedSignals({QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"))
                 + addedSignals({QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}, QStringLiteral("orvel://2")));
    QCOMPARE(f.removed.count(), 0);
}

// Takes persons away in two ways, dissolving one whole and removing the contacts of another one by
// one, and checks that neither frees the number.
void PersonManagerTest::numbersAreNeverHandedOutTwice()
{
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2")}, QStringLiteral("orvel://2"));

    // An application that kept orvel://2 must not find somebody else under it.
    QVERIFY(f.manager->unmergeContact(QStringLiteral("orvel://2")));
    // The highest person still stored is 1, so a number derived from the table would be 2. The
    // answer has to be 3.
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("c:1"), QStringLiteral("c:2")}), QStringLiteral("orvel://3"));
    QVERIFY(f.manager->unmergeContact(QStringLiteral("c:1")));
    QVERIFY(f.manager->unmergeContact(QStringLiteral("c:2")));
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("d:1"), QStringLiteral("d:2")}), QStringLiteral("orvel://4"));

    // The mark lives in the file, for every later connection.
    QVERIFY(f.manager->unmergeContact(QStringLiteral("orvel://4")));
    // Closes the first connection, so what the reopened manager knows can come from the file
    // alone. It holds person 1 at this point, yet the next number is 5.
    f.manager.reset();
    PersonManager reopened(f.path());
    QCOMPARE(reopened.mergeContacts({QStringLiteral("e:1"), QStringLiteral("e:2")}), QStringLiteral("orvel://5"));

    // Readers of the persons table see the table as it always was.
    RawDatabase raw(f.path());
    sqlite3_stmt *statement = nullptr;
    // sqlite_master keeps the text of the CREATE statement, so this comparison proves that the
    // mark for used numbers was not added to the persons table as a column.
    QCOMPARE(sqlite3_prepare_v2(raw.handle(), "SELECT sql FROM sqlite_master WHERE name = 'persons'", -1, &statement, nullptr), SQLITE_OK);
    QCOMPARE(sqlite3_step(statement), SQLITE_ROW);
    QCOMPARE(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
             QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"));
    // Needed before the raw connection is closed, which SQLite refuses while a statement is open.
    sqlite3_finalize(statement);
}

void PersonManagerTest::olderFilesContinueAfterTheirHighestPerson()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    {
        // A file of an earlier version: the persons table alone.
        RawDatabase older(path);
        // Two persons with the numbers 3 and 7, and no record of numbers already used.
        QCOMPARE(older.exec(QStringLiteral("CREATE TABLE persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL);"
                                           "INSERT INTO persons VALUES ('a:1', 3), ('a:2', 3), ('b:1', 7), ('b:2', 7)")),
                 SQLITE_OK);
    }
    PersonManager manager(path);
    QVERIFY(manager.isUsable());
    QCOMPARE(manager.contactsForPersonUri(QStringLiteral("orvel://7")), (QStringList{QStringLiteral("b:1"), QStringLiteral("b:2")}));
    QVERIFY(manager.unmergeContact(QStringLiteral("orvel://7")));
    // With person 7 dissolved the highest number left in the table is 3. Getting 8 and not 4 shows
    // that the manager noted the 7 before its rows were deleted.
    QCOMPARE(manager.mergeContacts({QStringLiteral("c:1"), QStringLiteral("c:2")}), QStringLiteral("orvel://8"));
}

// A merge needs two different ids. The same contact twice counts as one, so it is refused just
// like a contact or a person given alone.
void PersonManagerTest::tooFewIdsMergeNothing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one contact") << QStringList{QStringLiteral("new:1")};
    QTest::newRow("one person") << QStringList{QStringLiteral("orvel://1")};
    QTest::newRow("same contact twice") << QStringList{QStringLiteral("new:1"), QStringLiteral("new:1")};
}

void PersonManagerTest::tooFewIdsMergeNothing()
{
    QFETCH(QStringList, ids);
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows before = f.manager->allPersons();

    // Failure is told by a null string; the table and the signals must show that nothing else
    // happened.
    QVERIFY(f.manager->mergeContacts(ids).isNull());
    QCOMPARE(f.manager->lastFailure(), Failure::TooFewIds);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
}

// Naming one stored person several times is not an error: it returns that person. The same with a
// person that is not stored gives a null string and NotAPerson.
void PersonManagerTest::personNamedAloneStaysAsItIs_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Failure>("failure");
    const QString person = QStringLiteral("orvel://1");
    QTest::newRow("twice") << QStringList{person, person} << person << Failure::None;
    QTest::newRow("three times") << QStringList{person, person, person} << person << Failure::None;
    QTest::newRow("a person stored nowhere") << QStringList{QStringLiteral("orvel://9"), QStringLiteral("orvel://9")} << QString() << Failure::NotAPerson;
}

void PersonManagerTest::personNamedAloneStaysAsItIs()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, expected);
    QFETCH(Failure, failure);
    const QStringList connections = QSqlDatabase::connectionNames();
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    sqlite3 *const handle = sqliteHandle(newConnectionName(connections));
    QVERIFY(handle);
    const Rows before = f.manager->allPersons();
    // SQLite counts the rows changed on this connection since it was opened. An equal count after
    // the merge proves that no row was written, not even one rewritten with the same values, which
    // comparing the table could not show.
    const int changes = sqlite3_total_changes(handle);

    const QString merged = f.manager->mergeContacts(ids);
    QCOMPARE(merged, expected);
    // QCOMPARE treats a null and an empty string as equal, so the null result that marks a failure
    // is checked separately.
    QCOMPARE(merged.isNull(), expected.isNull());
    QCOMPARE(f.manager->lastFailure(), failure);
    QCOMPARE(sqlite3_total_changes(handle), changes);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
}

void PersonManagerTest::mergingPersonsKeepsTheFirst_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("survivor");
    QTest::addColumn<QStringList>("moved");
    QTest::addColumn<QStringList>("inserted");

    const QStringList ofThree{QStringLiteral("p3:a"), QStringLiteral("p3:b")};
    const QStringList ofFive{QStringLiteral("p5:a"), QStringLiteral("p5:b")};
    QTest::newRow("3 then 5") << QStringList{QStringLiteral("orvel://3"), QStringLiteral("orvel://5")} << QStringLiteral("orvel://3") << ofFive
                              << QStringList();
    QTest::newRow("5 then 3") << QStringList{QStringLiteral("orvel://5"), QStringLiteral("orvel://3")} << QStringLiteral("orvel://5") << ofThree
                              << QStringList();
    QTest::newRow("persons and contacts")
        << QStringList{QStringLiteral("new:1"), QStringLiteral("orvel://3"), QStringLiteral("new:2"), QStringLiteral("orvel://5")}
        << QStringLiteral("orvel://3") << ofFive << QStringList{QStringLiteral("new:1"), QStringLiteral("new:2")};
    QTest::newRow("one person takes contacts") << QStringList{QStringLiteral("new:1"), QStringLiteral("orvel://5")} << QStringLiteral("orvel://5")
                                               << QStringList() << QStringList{QStringLiteral("new:1")};
    QTest::newRow("a person named twice moves once")
        << QStringList{QStringLiteral("orvel://3"), QStringLiteral("orvel://5"), QStringLiteral("orvel://5")} << QStringLiteral("orvel://3") << ofFive
        << QStringList();
    QTest::newRow("a contact named twice joins once")
        << QStringList{QStringLiteral("orvel://3"), QStringLiteral("new:1"), QStringLiteral("new:1")} << QStringLiteral("orvel://3") << QStringList()
        << QStringList{QStringLiteral("new:1")};
}

void PersonManagerTest::mergingPersonsKeepsTheFirst()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, survivor);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, inserted);

    Fixture f;
    // Persons 3 and 5 remain of five.
    for (const QString &name : {QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3"), QStringLiteral("p4"), QStringLiteral("p5")}) {
        // The five merges become persons 1 to 5 in order; dissolving 1, 2 and 4 leaves a gap, so
        // that position in the list and number cannot be confused.
        QVERIFY(!f.manager->mergeContacts({name + QStringLiteral(":a"), name + QStringLiteral(":b")}).isNull());
    }
    for (const QString &gone : {QStringLiteral("orvel://1"), QStringLiteral("orvel://2"), QStringLiteral("orvel://4")}) {
        QVERIFY(f.manager->unmergeContact(gone));
    }
    f.added.clear();
    // The expected table is worked out from the one before the merge. A moved contact is taken
    // from its present person and put under the survivor; a new contact has no person, so there is
    // nothing to take out.
    Rows expected = f.manager->allPersons();
    for (const QString &contact : moved + inserted) {
        expected.remove(f.manager->personUriForContact(contact), contact);
        expected.insert(survivor, contact);
    }

    QCOMPARE(f.manager->mergeContacts(ids), survivor);
    QCOMPARE(f.manager->lastFailure(), Failure::None);
    // Contacts that move are announced before those that are new, even in the row where new:1 is
    // the first id given. No removal is part of the expectation.
    QCOMPARE(f.added, addedSignals(moved + inserted, survivor));
    QCOMPARE(f.manager->allPersons(), expected);
    for (const QString &id : ids) {
        // The persons that were absorbed must have no contacts left under their old URIs.
        if (id != survivor && id.startsWith(QLatin1String("orvel://"))) {
            QVERIFY(f.manager->contactsForPersonUri(id).isEmpty());
        }
    }
}

// Two kinds of refusal. For a contact that is already stored, the failure names its person and the
// contact, even if that person is in the same merge. For a person that is not stored, it names
// that URI and no contact.
void PersonManagerTest::refusedMergeChangesNothing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("failureUri");
    QTest::addColumn<QString>("failureContact");

    QTest::newRow("contact already in another person") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("b:1")} << Failure::ContactInPerson
                                                       << QStringLiteral("orvel://2") << QStringLiteral("b:1");
    QTest::newRow("contact already in a person") << QStringList{QStringLiteral("new:1"), QStringLiteral("a:1")} << Failure::ContactInPerson
                                                 << QStringLiteral("orvel://1") << QStringLiteral("a:1");
    QTest::newRow("contact already in the person") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("a:1")} << Failure::ContactInPerson
                                                   << QStringLiteral("orvel://1") << QStringLiteral("a:1");
    QTest::newRow("persons and a stored contact") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("orvel://2"), QStringLiteral("b:1")}
                                                  << Failure::ContactInPerson << QStringLiteral("orvel://2") << QStringLiteral("b:1");
    // A typo must not invent a person, let alone the last number there is.
    QTest::newRow("person never stored") << QStringList{QStringLiteral("orvel://77"), QStringLiteral("new:1")} << Failure::NotAPerson
                                         << QStringLiteral("orvel://77") << QString();
    // The largest signed 64-bit number is well formed, so it is refused for not being stored,
    // without the warning that malformed URIs get.
    QTest::newRow("largest number") << QStringList{QStringLiteral("orvel://9223372036854775807"), QStringLiteral("new:1")} << Failure::NotAPerson
                                    << QStringLiteral("orvel://9223372036854775807") << QString();
    // The first person exists and the second does not. The whole merge is refused, not carried out
    // in part.
    QTest::newRow("second person never stored") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("orvel://6")} << Failure::NotAPerson
                                                << QStringLiteral("orvel://6") << QString();
    QTest::newRow("neither person stored") << QStringList{QStringLiteral("orvel://5"), QStringLiteral("orvel://6")} << Failure::NotAPerson
                                           << QStringLiteral("orvel://5") << QString();
    QTest::newRow("person that was dissolved") << QStringList{QStringLiteral("orvel://3"), QStringLiteral("new:1")} << Failure::NotAPerson
                                               << QStringLiteral("orvel://3") << QString();
}

void PersonManagerTest::refusedMergeChangesNothing()
{
    QFETCH(QStringList, ids);
    QFETCH(Failure, failure);
    QFETCH(QString, failureUri);
    QFETCH(QString, failureContact);

    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2")}, QStringLiteral("orvel://2"));
    seed(f, {QStringLiteral("c:1"), QStringLiteral("c:2")}, QStringLiteral("orvel://3"));
    QVERIFY(f.manager->unmergeContact(QStringLiteral("orvel://3")));
    const Rows before = f.manager->allPersons();

    QVERIFY(f.manager->mergeContacts(ids).isNull());
    QCOMPARE(f.manager->lastFailure(), failure);
    QCOMPARE(f.manager->lastFailureUri(), failureUri);
    QCOMPARE(f.manager->lastFailureContact(), failureContact);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);

    // The refusal left no transaction open and blocks no later merge.
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("d:1"), QStringLiteral("d:2")}), QStringLiteral("orvel://4"));
    // A successful change has to clear the failure and both of its details, or a caller would read
    // those of the earlier refusal.
    QCOMPARE(f.manager->lastFailure(), Failure::None);
    QVERIFY(f.manager->lastFailureUri().isEmpty());
    QVERIFY(f.manager->lastFailureContact().isEmpty());
}

// Each text starts like a person URI but is not the one spelling a person has. Accepting 001 or +1
// would give person 1 a second name; 9223372036854775808 is one more than a signed 64-bit number
// can hold.
void PersonManagerTest::malformedPersonUrisNameNoPerson_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("letters") << QStringLiteral("orvel://abc");
    QTest::newRow("negative") << QStringLiteral("orvel://-1");
    QTest::newRow("plus sign") << QStringLiteral("orvel://+1");
    QTest::newRow("no number") << QStringLiteral("orvel://");
    QTest::newRow("zero") << QStringLiteral("orvel://0");
    QTest::newRow("leading zeros") << QStringLiteral("orvel://001");
    QTest::newRow("blank before") << QStringLiteral("orvel:// 1");
    QTest::newRow("blank after") << QStringLiteral("orvel://1 ");
    QTest::newRow("fraction") << QStringLiteral("orvel://1.0");
    QTest::newRow("exponent") << QStringLiteral("orvel://1e0");
    QTest::newRow("hexadecimal") << QStringLiteral("orvel://0x1");
    QTest::newRow("too large") << QStringLiteral("orvel://9223372036854775808");
    QTest::newRow("sql") << QStringLiteral("orvel://1 OR 1=1");
}

void PersonManagerTest::malformedPersonUrisNameNoPerson()
{
    QFETCH(QString, uri);
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows before = f.manager->allPersons();

    // The URIs contain characters with a meaning in patterns, such as + and the dot, so they are
    // escaped to be matched literally.
    const QRegularExpression refusal(QStringLiteral("^Refusing to merge the malformed person URI \"%1\"$").arg(QRegularExpression::escape(uri)));
    QTest::ignoreMessage(QtWarningMsg, refusal);
    QVERIFY(f.manager->mergeContacts({uri, QStringLiteral("new:1")}).isNull());
    QCOMPARE(f.manager->lastFailure(), Failure::NotAPerson);
    QCOMPARE(f.manager->lastFailureUri(), uri);
    // An ignored message is used up by one occurrence. The second merge logs the refusal again, so
    // it has to be announced again.
    QTest::ignoreMessage(QtWarningMsg, refusal);
    QVERIFY(f.manager->mergeContacts({QStringLiteral("orvel://1"), uri}).isNull());
    QVERIFY(f.manager->contactsForPersonUri(uri).isEmpty());
    // Unmerging reports success, as the person is not stored afterwards either. No signal is
    // emitted, since there was no contact to take out.
    QVERIFY(f.manager->unmergeContact(uri));

    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
    QCOMPARE(f.removed.count(), 0);
}

void PersonManagerTest::queriesAnswerFromTheTable()
{
    Fixture f;
    seed(f, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("c"), QStringLiteral("d")}, QStringLiteral("orvel://2"));
    // Leaves person 2 with c alone, so the table holds three rows for two persons.
    QVERIFY(f.manager->unmergeContact(QStringLiteral("d")));

    const Rows persons = f.manager->allPersons();
    QCOMPARE(persons.size(), 3);
    QCOMPARE(persons.uniqueKeys().size(), 2);
    QStringList first = persons.values(QStringLiteral("orvel://1"));
    first.sort();
    QCOMPARE(first, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QCOMPARE(persons.values(QStringLiteral("orvel://2")), QStringList{QStringLiteral("c")});

    QCOMPARE(f.manager->contactsForPersonUri(QStringLiteral("orvel://1")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    QVERIFY(f.manager->contactsForPersonUri(QStringLiteral("orvel://3")).isEmpty());
    // A contact URI is no person, even when it is stored.
    QVERIFY(f.manager->contactsForPersonUri(QStringLiteral("a")).isEmpty());
    QCOMPARE(f.manager->personUriForContact(QStringLiteral("c")), QStringLiteral("orvel://2"));
    QVERIFY(f.manager->personUriForContact(QStringLiteral("d")).isNull());
}

// A contact that is stored nowhere is still announced as removed, while a person that is stored
// nowhere announces nothing. Both calls succeed.
void PersonManagerTest::unmerge_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("remaining");

    const QStringList untouched{QStringLiteral("a:1"), QStringLiteral("a:2"), QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")};
    QTest::newRow("contact of a two-contact person") << QStringLiteral("a:1") << QStringList{QStringLiteral("a:1")}
                                                     << QStringList{QStringLiteral("a:2"), QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")};
    QTest::newRow("whole person") << QStringLiteral("orvel://2")
                                  << QStringList{QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}
                                  << QStringList{QStringLiteral("a:1"), QStringLiteral("a:2")};
    QTest::newRow("contact stored nowhere") << QStringLiteral("c:1") << QStringList{QStringLiteral("c:1")} << untouched;
    QTest::newRow("person stored nowhere") << QStringLiteral("orvel://9") << QStringList() << untouched;
}

void PersonManagerTest::unmerge()
{
    QFETCH(QString, id);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, remaining);

    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}, QStringLiteral("orvel://2"));
    Rows expected = f.manager->allPersons();
    for (auto it = expected.begin(); it != expected.end();) {
        // erase returns the entry after the erased one, so the iterator moves forward exactly once
        // in either case.
        it = remaining.contains(it.value()) ? std::next(it) : expected.erase(it);
    }

    QVERIFY(f.manager->unmergeContact(id));
    QCOMPARE(f.manager->lastFailure(), Failure::None);
    // Dissolving a person announces its contacts one by one, in the order they were stored.
    QCOMPARE(f.removed, removedSignals(announced));
    QCOMPARE(f.added.count(), 0);
    // A person left with one contact stays stored.
    QCOMPARE(f.manager->allPersons(), expected);
}

// Replaces stored contact URIs by new ones. Where a new URI takes over, it is announced as the old
// contact leaving and the new one joining the same person, and distinct pairs naming the old URI
// are rewritten as well.
void PersonManagerTest::replacedContactUrisKeepTheirPersons()
{
    Fixture f;
    seed(f, {QStringLiteral("a:/old/1"), QStringLiteral("a:/old/2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("a:/old/3"), QStringLiteral("a:new/3")}, QStringLiteral("orvel://2"));
    QVERIFY(f.manager->recordDistinctPair(QStringLiteral("a:/old/1"), QStringLiteral("b:1")));
    // A contact declared distinct from itself under its URI of now is no pair to move.
    QVERIFY(f.manager->recordDistinctPair(QStringLiteral("a:/old/9"), QStringLiteral("a:new/9")));
    // Created after the two pairs were recorded, so these spies hold just what the replacement
    // does.
    QSignalSpy recorded(f.manager.get(), &PersonManager::distinctPairRecorded);
    QSignalSpy forgotten(f.manager.get(), &PersonManager::distinctPairForgotten);

    // The second URI of now is stored in a person already, the third stored URI in none: both stay there.
    QVERIFY(f.manager->replaceContactUris({{QStringLiteral("a:/old/1"), QStringLiteral("a:new/1")},
                                           {QStringLiteral("a:/old/3"), QStringLiteral("a:new/3")},
                                           {QStringLiteral("a:/old/9"), QStringLiteral("a:new/9")}}));
    // Only a:/old/1 is replaced. a:/old/3 keeps its row, because a:new/3 has one already and a
    // contact may be stored once; a:/old/9 has no row at all.
    QCOMPARE(f.manager->allPersons(), (Rows{{QStringLiteral("orvel://1"), QStringLiteral("a:new/1")},
                                            {QStringLiteral("orvel://1"), QStringLiteral("a:/old/2")},
                                            {QStringLiteral("orvel://2"), QStringLiteral("a:/old/3")},
                                            {QStringLiteral("orvel://2"), QStringLiteral("a:new/3")}}));
    QCOMPARE(f.removed, removedSignals({QStringLiteral("a:/old/1")}));
    QCOMPARE(f.added, addedSignals({QStringLiteral("a:new/1")}, QStringLiteral("orvel://1")));
    // The pair of a:/old/1 now names a:new/1. Replacing a:/old/9 would have paired a:new/9 with
    // itself, so that pair stays as it was recorded.
    QCOMPARE(f.manager->distinctPairs(), (QList<QPair<QString, QString>>{{QStringLiteral("a:/old/9"), QStringLiteral("a:new/9")},
                                                                         {QStringLiteral("a:new/1"), QStringLiteral("b:1")}}));
    QCOMPARE(forgotten, (QList<Signal>{{QStringLiteral("a:/old/1"), QStringLiteral("b:1")}}));
    QCOMPARE(recorded, (QList<Signal>{{QStringLiteral("a:new/1"), QStringLiteral("b:1")}}));

    // Another connection reads the contacts under their URIs of now.
    PersonManager other(f.path());
    QCOMPARE(other.personUriForContact(QStringLiteral("a:new/1")), QStringLiteral("orvel://1"));
    QVERIFY(other.personUriForContact(QStringLiteral("a:/old/1")).isNull());
}

namespace
{
/** Another program that tries, without waiting, to add a contact to person 1 the moment the manager deletes. */
struct LateWriter {
    // Borrowed from a RawDatabase, which must outlive the writer. It has to be a different
    // connection, since SQLite forbids a callback to modify the one that called it.
    sqlite3 *db = nullptr;
    // Limits the writer to one attempt, and lets the test check that there was an attempt at all.
    bool tried = false;
    bool added = false;
};

// SQLite calls this while it prepares a statement and names the action and the table. The insert
// is thus tried just before the manager's first DELETE on persons runs. Returning SQLITE_OK lets
// the manager carry on.
int addWhileDeleting(void *context, int action, const char *table, const char *, const char *, const char *)
{
    auto *const writer = static_cast<LateWriter *>(context);
    if (action == SQLITE_DELETE && qstrcmp(table, "persons") == 0 && !writer->tried) {
        writer->tried = true;
        writer->added = sqlite3_exec(writer->db, "INSERT INTO persons VALUES ('late:1', 1)", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    return SQLITE_OK;
}
}

// Dissolving a person has to read its contacts in order to announce them and then delete them. A
// contact added by another program in between would be deleted without a signal, and this test
// puts a writer at that very point.
void PersonManagerTest::dissolvingTakesNoContactUnannounced()
{
    const QStringList connections = QSqlDatabase::connectionNames();
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    sqlite3 *const handle = sqliteHandle(newConnectionName(connections));
    QVERIFY(handle);
    RawDatabase other(f.path());
    // The insert runs inside the manager's own call, so waiting for the manager's lock would be of
    // no use: the lock could not be released meanwhile. With a timeout of 0 the insert fails at
    // once instead.
    QCOMPARE(sqlite3_busy_timeout(other.handle(), 0), SQLITE_OK);
    LateWriter writer{other.handle()};
    QCOMPARE(sqlite3_set_authorizer(handle, addWhileDeleting, &writer), SQLITE_OK);
    QVERIFY(f.manager->unmergeContact(QStringLiteral("orvel://1")));
    // Taken off before the checks, whose statements would otherwise go through the callback too.
    sqlite3_set_authorizer(handle, nullptr, nullptr);

    QVERIFY(writer.tried);
    // The other program's contact either waited and is still stored, or it was deleted and announced.
    const bool stored = !f.manager->personUriForContact(QStringLiteral("late:1")).isNull();
    // Both outcomes are allowed. If the insert was refused, the contact is neither stored nor
    // announced; if it got in, one of the two must hold.
    QCOMPARE(writer.added, stored || f.removed.contains(Signal{QStringLiteral("late:1")}));
    QVERIFY(f.removed.contains(Signal{QStringLiteral("a:1")}) && f.removed.contains(Signal{QStringLiteral("a:2")}));
}

// The texts are ones that would break if they were pasted into SQL, passed on as C strings,
// trimmed, shortened or taken for a person. "orvel:/1" has a single slash and therefore is a
// contact.
void PersonManagerTest::contactUrisAreStoredVerbatim_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("statement injection") << QStringLiteral("x'); DROP TABLE persons; --");
    QTest::newRow("quotes and semicolons") << QStringLiteral("a:\"quoted\";'single';`back`");
    QTest::newRow("placeholders") << QStringLiteral("a:? :name @p $1 %s");
    QTest::newRow("non-ASCII") << QStringLiteral("im:ümlaut@тест.рф/日本語/😀");
    QTest::newRow("almost a person") << QStringLiteral("orvel:/1");
    QTest::newRow("surrounding blanks") << QStringLiteral("  a:1\t\n");
    // The NUL is appended as a character of its own. Whatever follows it would be lost wherever
    // the text was handled as a C string.
    QTest::newRow("embedded nul") << QString(QStringLiteral("a:1")).append(QChar(0)).append(QStringLiteral("tail"));
    // The last character is outside ASCII, so a shortened text or a wrong encoding shows at the
    // very end.
    QTest::newRow("very long") << QString(100000, QLatin1Char('x')).append(QStringLiteral("é"));
}

void PersonManagerTest::contactUrisAreStoredVerbatim()
{
    QFETCH(QString, uri);
    Fixture f;
    const QString person = f.manager->mergeContacts({uri, QStringLiteral("plain:1")});
    QCOMPARE(person, QStringLiteral("orvel://1"));
    QCOMPARE(f.added, addedSignals({uri, QStringLiteral("plain:1")}, person));
    QCOMPARE(f.manager->personUriForContact(uri), person);
    QCOMPARE(f.manager->contactsForPersonUri(person), (QStringList{uri, QStringLiteral("plain:1")}));

    // Read back on a connection of our own: the row holds the text itself.
    {
        // The block makes sure that the connection object and the query are gone before
        // removeDatabase below, which complains while a connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verbatim"));
        db.setDatabaseName(f.path());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT contactID, personID, typeof(personID) FROM persons ORDER BY rowid")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), uri);
        QCOMPARE(query.value(1).toLongLong(), 1);
        // The column would also accept text; typeof shows that the number was stored as an
        // integer.
        QCOMPARE(query.value(2).toString(), QStringLiteral("integer"));
        QVERIFY(query.next());
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("verbatim"));

    // The same text must find its row again when it is deleted, leaving the other contact in the
    // person.
    QVERIFY(f.manager->unmergeContact(uri));
    QCOMPARE(f.manager->contactsForPersonUri(person), QStringList{QStringLiteral("plain:1")});
}

// "file" is created with "contents" first, and "databasePath" is what the manager is given. An
// empty path stands for the temporary folder itself.
void PersonManagerTest::unusableDatabaseFailsCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("databasePath");

    // Running as root ignores permissions; a directory under a regular file can never be made.
    QTest::newRow("directory cannot exist") << QStringLiteral("plainfile") << QByteArray("not a directory") << QStringLiteral("plainfile/orvel/persondb");
    QTest::newRow("missing folder") << QStringLiteral("plainfile") << QByteArray("beside") << QStringLiteral("missing/persondb");
    QTest::newRow("directory") << QStringLiteral("plainfile") << QByteArray("beside") << QString();
    QTest::newRow("not a database") << QStringLiteral("persondb") << QByteArray("name,number\nsomebody,12345\n") << QStringLiteral("persondb");
    QByteArray large(64 * 1024, '\0');
    large.replace(0, 16, "SQLite format 2\0");
    QTest::newRow("database header of another kind") << QStringLiteral("persondb") << large << QStringLiteral("persondb");
    // A valid header over pages of noise.
    QByteArray corrupt(16 * 1024, '\x5a');
    corrupt.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    // Bytes 16 and 17 of an SQLite header hold the page size, high byte first: 0x1000 is 4096, so
    // the 16 KiB make four whole pages. The header is thus plausible and the damage lies behind
    // it.
    corrupt[16] = 0x10;
    corrupt[17] = 0x00;
    QTest::newRow("corrupt database") << QStringLiteral("persondb") << corrupt << QStringLiteral("persondb");
}

void PersonManagerTest::unusableDatabaseFailsCleanly()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, databasePath);

    QTemporaryDir dir;
    {
        // The block closes the file, so its contents are written out before the manager opens it.
        QFile existing(dir.filePath(file));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        QCOMPARE(existing.write(contents), contents.size());
    }
    const QString path = databasePath.isEmpty() ? dir.path() : dir.filePath(databasePath);

    // The warning comes from the constructor, so it has to be announced before the manager is
    // created.
    QTest::ignoreMessage(QtWarningMsg,
                         QStringLiteral("Couldn't open the database at \"%1\" - \"it is no usable SQLite database\"").arg(path).toUtf8().constData());
    PersonManager manager(path);
    QSignalSpy added(&manager, &PersonManager::contactAddedToPerson);
    QSignalSpy removed(&manager, &PersonManager::contactRemovedFromPerson);
    QVERIFY(!manager.isUsable());
    QCOMPARE(manager.databaseFailure(), Failure::Unusable);

    // Queries have to answer with empty results rather than fail, as callers may ask without
    // checking isUsable first.
    QVERIFY(manager.allPersons().isEmpty());
    QVERIFY(manager.contactsForPersonUri(QStringLiteral("orvel://1")).isEmpty());
    QVERIFY(manager.personUriForContact(QStringLiteral("a:1")).isNull());
    const QStringList ids{QStringLiteral("a:1"), QStringLiteral("a:2")};
    QTest::ignoreMessage(QtWarningMsg, QStringLiteral("Couldn't merge %1 in the database at \"%2\" - \"the database is not open\"")
                                           .arg(loggedIds(ids), path)
                                           .toUtf8()
                                           .constData());
    QVERIFY(manager.mergeContacts(ids).isNull());
    QCOMPARE(manager.lastFailure(), Failure::Unusable);
    // A contact and a person are both tried, and both must fail with the reason found at opening,
    // now reported as the last failure.
    for (const QString &id : {QStringLiteral("a:1"), QStringLiteral("orvel://1")}) {
        QTest::ignoreMessage(QtWarningMsg,
                             QStringLiteral("Couldn't unmerge \"%1\" in the database at \"%2\" - \"the database is not open\"").arg(id, path).toUtf8().constData());
        QVERIFY(!manager.unmergeContact(id));
        QCOMPARE(manager.lastFailure(), Failure::Unusable);
    }
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);

    // The file found there is neither rewritten nor joined by journal files.
    QCOMPARE(fileContents(dir.filePath(file)), contents);
    // The listing includes hidden files and folders. It therefore also shows that the missing
    // folder was not created on the way.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{file});
}

// The second row has a table with the right name and other columns, so the name alone must not be
// enough for the manager to accept the file.
void PersonManagerTest::otherProgramsDatabaseIsLeftUntouched_data()
{
    QTest::addColumn<QString>("schema");
    QTest::newRow("tables of its own") << QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES (1, 'keep')");
    QTest::newRow("a persons table of another shape") << QStringLiteral("CREATE TABLE persons (name TEXT, born INT); INSERT INTO persons VALUES ('Ada', 1815)");
}

void PersonManagerTest::otherProgramsDatabaseIsLeftUntouched()
{
    QFETCH(QString, schema);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("other.sqlite"));
    {
        // Closed before the bytes are read for comparison, so the file is complete by then.
        RawDatabase other(path);
        QCOMPARE(other.exec(schema), SQLITE_OK);
    }
    const QByteArray contents = fileContents(path);

    QTest::ignoreMessage(QtWarningMsg, QStringLiteral("Couldn't open the database at \"%1\" - \"it is another program's database\"").arg(path).toUtf8().constData());
    PersonManager manager(path);
    QSignalSpy added(&manager, &PersonManager::contactAddedToPerson);
    QVERIFY(!manager.isUsable());
    // A valid database of another kind gets a failure of its own, distinct from the Unusable of a
    // file that SQLite cannot read, and later merges repeat it.
    QCOMPARE(manager.databaseFailure(), Failure::NotAPersonDatabase);
    QVERIFY(manager.allPersons().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge")));
    QVERIFY(manager.mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}).isNull());
    QCOMPARE(manager.lastFailure(), Failure::NotAPersonDatabase);
    QCOMPARE(added.count(), 0);

    // No table was added, no write-ahead log begun, not a byte changed.
    QCOMPARE(fileContents(path), contents);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{QStringLiteral("other.sqlite")});
}

void PersonManagerTest::readOnlyDatabaseIsStillRead_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::newRow("read-only file") << true;
    QTest::newRow("read-only folder") << false;
}

void PersonManagerTest::readOnlyDatabaseIsStillRead()
{
    QFETCH(bool, folderWritable);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    {
        // The manager is gone before the permissions change, so the reader finds a finished
        // database and no process that still has it open.
        PersonManager writer(path);
        QCOMPARE(writer.mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}), QStringLiteral("orvel://1"));
    }
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QFile::Permissions folderPermissions = QFile::permissions(dir.path());
    if (!folderWritable) {
        // Without write permission on the folder SQLite cannot create its log and shared memory
        // files next to the database, so this is the harder of the two cases.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    }

    // A process of its own, since it gives up the right to write what it may not.
    const auto worker = startHelper({s_readOnlyOption, path}, QProcess::SeparateChannels);
    QVERIFY(worker->waitForFinished(60000));
    // Permissions are given back before the comparisons, since a failing one leaves the test early
    // and the temporary folder could then not be removed.
    QFile::setPermissions(dir.path(), folderPermissions);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(worker->exitCode(), 0);
    const QStringList lines = QString::fromUtf8(worker->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Reading works in full and both changes fail as ReadOnly. The merge prints nothing after its
    // sign because its result is a null string.
    QCOMPARE(lines,
             (QStringList{QStringLiteral("usable=1"), QStringLiteral("contacts=a:1,a:2"), QStringLiteral("person=orvel://1"), QStringLiteral("merge="),
                          QStringLiteral("mergeFailure=%1").arg(int(Failure::ReadOnly)), QStringLiteral("unmerge=0"),
                          QStringLiteral("unmergeFailure=%1").arg(int(Failure::ReadOnly))}));
    // Each failure says why: what SQLite said, or that the file was opened for reading only.
    const QStringList warnings = QString::fromUtf8(worker->readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString readOnly = QStringLiteral("\"(the database is read-only|attempt to write a readonly database.*)\"$");
    QCOMPARE(warnings.size(), 2);
    QVERIFY2(warnings.at(0).contains(QRegularExpression(QStringLiteral("Couldn't merge .* - ") + readOnly)), qPrintable(warnings.at(0)));
    QVERIFY2(warnings.at(1).contains(QRegularExpression(QStringLiteral("Couldn't unmerge .* - ") + readOnly)), qPrintable(warnings.at(1)));
}

// Another connection holds the write lock, so a merge and an unmerge have to give up with Busy
// once the timeout is over, change nothing, and work again when the lock is released.
void PersonManagerTest::busyDatabaseFailsAfterTheTimeout()
{
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows before = f.manager->allPersons();
    // Twenty milliseconds keep the two expected failures short.
    f.manager->setBusyTimeout(20);
    {
        RawDatabase other(f.path());
        // Takes the write lock at once, without writing anything. With a write-ahead log this
        // stops other writers but no readers.
        QCOMPARE(other.exec(QStringLiteral("BEGIN IMMEDIATE")), SQLITE_OK);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge %1 in the database at \".*persondb\" - \"database is locked.*\"$")
                                                              .arg(QRegularExpression::escape(loggedIds({QStringLiteral("b:1"), QStringLiteral("b:2")})))));
        QVERIFY(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
        QCOMPARE(f.manager->lastFailure(), Failure::Busy);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't unmerge \"orvel://1\" in the database at \".*persondb\" - \"database is locked.*\"$")));
        QVERIFY(!f.manager->unmergeContact(QStringLiteral("orvel://1")));
        QCOMPARE(f.manager->lastFailure(), Failure::Busy);
        // Reading goes on while another program writes.
        QCOMPARE(f.manager->allPersons(), before);
        QCOMPARE(other.exec(QStringLiteral("ROLLBACK")), SQLITE_OK);
    }
    QCOMPARE(f.added.count(), 0);
    QCOMPARE(f.removed.count(), 0);
    // The number is 2, so the merge that failed did not use one up.
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}), QStringLiteral("orvel://2"));
}

void PersonManagerTest::failedCommitRollsBack()
{
    const QStringList connections = QSqlDatabase::connectionNames();
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows before = f.manager->allPersons();
    sqlite3 *const handle = sqliteHandle(newConnectionName(connections));
    QVERIFY(handle);
    // A commit hook that answers non-zero turns COMMIT into a failing rollback.
    sqlite3_commit_hook(handle, [](void *) { return 1; }, nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge")));
    // Three changes are tried under the hook: a new person, a contact joining a stored one, and a
    // person dissolved. Each one gets as far as its COMMIT and must take back its rows and keep
    // its signals to itself.
    QVERIFY(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
    QCOMPARE(f.manager->lastFailure(), Failure::Unusable);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge")));
    QVERIFY(f.manager->mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("b:3")}).isNull());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't unmerge")));
    QVERIFY(!f.manager->unmergeContact(QStringLiteral("orvel://1")));
    // Removed before the last merge, which has to succeed on the same connection and gets the
    // number 2 that the failed merge did not keep.
    sqlite3_commit_hook(handle, nullptr, nullptr);

    QCOMPARE(f.added.count(), 0);
    QCOMPARE(f.removed.count(), 0);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}), QStringLiteral("orvel://2"));
}

// One contact and a whole person, since both kinds of unmerge delete rows and both have to report
// the refusal.
void PersonManagerTest::failedDeleteIsReported_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("contact") << QStringLiteral("a:1");
    QTest::newRow("person") << QStringLiteral("orvel://1");
}

void PersonManagerTest::failedDeleteIsReported()
{
    QFETCH(QString, id);
    const QStringList before = QSqlDatabase::connectionNames();
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows rows = f.manager->allPersons();
    sqlite3 *const handle = sqliteHandle(newConnectionName(before));
    QVERIFY(handle);

    // The database refuses every DELETE, as it would one that stays locked.
    const auto denyDeletes = [](void *, int action, const char *, const char *, const char *, const char *) {
        // SQLITE_DENY makes SQLite refuse to prepare the statement, with "not authorized" as its
        // error, while the reads before and after it go through.
        return action == SQLITE_DELETE ? SQLITE_DENY : SQLITE_OK;
    };
    QCOMPARE(sqlite3_set_authorizer(handle, denyDeletes, nullptr), SQLITE_OK);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Couldn't unmerge \"%1\" in the database at \".*persondb\" - \"not authorized.*\"$")
                                                .arg(QRegularExpression::escape(id))));
    QVERIFY(!f.manager->unmergeContact(id));
    QCOMPARE(f.manager->lastFailure(), Failure::Unusable);
    sqlite3_set_authorizer(handle, nullptr, nullptr);

    // A removal announced for rows that are still there would leave listeners with a wrong
    // picture, so the failed delete must stay silent.
    QCOMPARE(f.removed.count(), 0);
    QCOMPARE(f.manager->allPersons(), rows);
}

void PersonManagerTest::fullDiskFailsChangesAsFull()
{
    const QStringList connections = QSqlDatabase::connectionNames();
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    sqlite3 *const handle = sqliteHandle(newConnectionName(connections));
    QVERIFY(handle);
    const Rows before = f.manager->allPersons();
    // The file may not grow past its size: SQLite then fails as on a full disk.
    QCOMPARE(sqlite3_exec(handle, "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    // Long enough that their rows need new pages; short contacts could fit into room that is left
    // in the old ones.
    const QStringList large{QString(8000, QLatin1Char('b')), QString(8000, QLatin1Char('c'))};

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge .* - \"database or disk is full")));
    QVERIFY(f.manager->mergeContacts(large).isNull());
    QCOMPARE(f.manager->lastFailure(), Failure::DiskFull);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);

    // Lifts the limit again. The same merge then succeeds as person 2, so the failed one left
    // neither rows nor a used number behind.
    QCOMPARE(sqlite3_exec(handle, "PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr), SQLITE_OK);
    QCOMPARE(f.manager->mergeContacts(large), QStringLiteral("orvel://2"));
}

void PersonManagerTest::damagedPersonsTableFailsEveryRead()
{
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    // A read that succeeds clears the failure of the change before it.
    QVERIFY(f.manager->mergeContacts({QStringLiteral("a:3")}).isNull());
    QCOMPARE(f.manager->allPersons().size(), 2);
    QCOMPARE(f.manager->lastFailure(), Failure::None);
    // The file is changed from outside next, so the manager has to close it first.
    f.manager.reset();
    QVERIFY(damagePersonsTable(f.path()));
    const QByteArray damaged = fileContents(f.path());

    {
        PersonManager manager(f.path());
        // Opening does not read the rows, so the manager still counts as usable. The damage comes
        // to light with each read, and for that reason each of the three queries has to report it
        // by itself.
        QVERIFY(manager.isUsable());
        const QRegularExpression readFailed(QStringLiteral("^Couldn't read the persons of the database at \".*persondb\" - \"database disk image is malformed"));
        QTest::ignoreMessage(QtWarningMsg, readFailed);
        QVERIFY(manager.allPersons().isEmpty());
        QCOMPARE(manager.lastFailure(), Failure::Unusable);
        QTest::ignoreMessage(QtWarningMsg, readFailed);
        QVERIFY(manager.contactsForPersonUri(QStringLiteral("orvel://1")).isEmpty());
        QCOMPARE(manager.lastFailure(), Failure::Unusable);
        QTest::ignoreMessage(QtWarningMsg, readFailed);
        QVERIFY(manager.personUriForContact(QStringLiteral("a:1")).isNull());
        QCOMPARE(manager.lastFailure(), Failure::Unusable);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge .* - \"database disk image is malformed")));
        // The merge has to look up the stored rows before it can write, so it meets the same
        // damage and must give up.
        QVERIFY(manager.mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("b:1")}).isNull());
        QCOMPARE(manager.lastFailure(), Failure::Unusable);
    }
    // Compared after the manager is gone, so neither its failed calls nor its closing may have
    // written to the damaged file.
    QCOMPARE(fileContents(f.path()), damaged);
}

void PersonManagerTest::exhaustedNumbersFailTheMerge()
{
    Fixture f;
    const QString largest = QStringLiteral("orvel://9223372036854775807");
    {
        // Only another program can store the largest number; this one never invents it.
        RawDatabase other(f.path());
        // The limit of qlonglong is 9223372036854775807, the number in "largest".
        QCOMPARE(other.exec(QStringLiteral("INSERT INTO persons VALUES ('a:1', %1)").arg(std::numeric_limits<qlonglong>::max())), SQLITE_OK);
    }
    // The row was written by another connection. The manager learns of it through the event loop,
    // which this macro keeps running until the signal arrives.
    QTRY_COMPARE(f.added, addedSignals({QStringLiteral("a:1")}, largest));
    f.added.clear();
    const Rows before = f.manager->allPersons();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Couldn't merge .* in the database at \".*persondb\" - \"no person number is left\"$")));
    // A new person would need a number above the largest a signed 64-bit integer can hold. It must
    // be refused, not wrapped around to a negative number or given one that was used before.
    QVERIFY(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
    QCOMPARE(f.manager->lastFailure(), Failure::Unusable);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
    // The largest person still takes contacts.
    QCOMPARE(f.manager->mergeContacts({largest, QStringLiteral("b:1")}), largest);
}

void PersonManagerTest::databaseIsDurable()
{
    const QStringList before = QSqlDatabase::connectionNames();
    Fixture f;
    const QString name = newConnectionName(before);
    // Asked on the manager's own connection, because the synchronous setting belongs to a
    // connection and is not stored in the file.
    QSqlQuery query(QSqlDatabase::database(name, false));
    QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(query.exec(QStringLiteral("PRAGMA synchronous")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2); // FULL
}

// Checks that a second manager in the same process gets a separate connection, that the two do not
// mix their contacts, and that destroying the second leaves the instance working.
void PersonManagerTest::secondManagerLeavesTheInstanceConnection()
{
    PersonManager *const instance = PersonManager::instance();
    const QStringList before = QSqlDatabase::connectionNames();
    QSignalSpy instanceAdded(instance, &PersonManager::contactAddedToPerson);
    QString otherName;
    {
        Fixture f;
        otherName = newConnectionName(before);
        QVERIFY(!otherName.isEmpty());
        QVERIFY(otherName != QLatin1String("orvelPersonsManager"));

        QVERIFY(!f.manager->mergeContacts({QStringLiteral("other:1"), QStringLiteral("other:2")}).isNull());
        const QString person = instance->mergeContacts({QStringLiteral("instance:1"), QStringLiteral("instance:2")});
        QVERIFY(!person.isNull());
        QVERIFY(f.manager->personUriForContact(QStringLiteral("instance:1")).isNull());
        QVERIFY(instance->personUriForContact(QStringLiteral("other:1")).isNull());
        QCOMPARE(instance->personUriForContact(QStringLiteral("instance:1")), person);
        // Two signals, for the instance's own two contacts; the merge in the other database must
        // not reach it.
        QCOMPARE(instanceAdded.count(), 2);
    }
    // The destroyed manager's connection is gone; the instance's is untouched.
    QCOMPARE(QSqlDatabase::connectionNames().contains(otherName), false);
    // The count is back where it was, so the destroyed manager left no connection registered under
    // any other name either.
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size());
    QVERIFY(!instance->personUriForContact(QStringLiteral("instance:2")).isNull());
    // Dissolves the person through its URI and leaves the shared instance empty again.
    QVERIFY(instance->unmergeContact(instance->personUriForContact(QStringLiteral("instance:2"))));
    QVERIFY(instance->allPersons().isEmpty());
}

// Two processes merge into one database at the same time. No person number may be given out twice,
// no merge may fail, and each person must hold exactly the pair it was made from.
void PersonManagerTest::concurrentProcessesGetDistinctPersons()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    // Set up before the workers start, so only their merges compete.
    PersonManager manager(path);
    const QStringList prefixes{QStringLiteral("first"), QStringLiteral("second")};
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &prefix : prefixes) {
        workers.push_back(startHelper({s_workerOption, path, prefix}));
        QVERIFY(workers.back()->waitForStarted());
    }
    // Both have opened the database before either merges, so their merges overlap.
    for (auto &worker : workers) {
        // This also consumes the "ready" line, so what is read later consists of merge results
        // alone.
        QCOMPARE(readLine(*worker), QByteArray("ready"));
    }
    // QProcess writes when waited on; flush each now, or the second starts after the first ends.
    for (auto &worker : workers) {
        worker->write("go\n");
        QVERIFY(worker->waitForBytesWritten());
    }

    QSet<QString> persons;
    for (size_t w = 0; w < workers.size(); ++w) {
        QProcess &worker = *workers.at(w);
        QVERIFY(worker.waitForFinished(300000));
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.exitCode(), 0);
        // One line per merge; a failed merge prints an empty one.
        QStringList results = QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(results.takeLast(), QString());
        QCOMPARE(results.size(), s_workerMerges);
        for (int i = 0; i < results.size(); ++i) {
            const QString pair = prefixes.at(int(w)) + QLatin1Char(':') + QString::number(i);
            QVERIFY2(results.at(i).startsWith(QLatin1String("orvel://")), qPrintable(pair));
            // The set collects the results of both workers, so a number used by both is found as
            // well as one repeated by the same worker.
            QVERIFY2(!persons.contains(results.at(i)), qPrintable(results.at(i)));
            persons.insert(results.at(i));
            QCOMPARE(manager.contactsForPersonUri(results.at(i)), (QStringList{pair + QStringLiteral(":a"), pair + QStringLiteral(":b")}));
        }
    }
    // Two workers, 300 merges each, two contacts a merge: 1200 rows, which is four times
    // s_workerMerges.
    QCOMPARE(manager.allPersons().size(), 4 * s_workerMerges);
}

// For a merge "ids" holds all that is merged; for an unmerge just its first entry is used.
void PersonManagerTest::othersChangesAreAnnounced_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("ids");

    QTest::newRow("new person") << QStringLiteral("merge") << QStringList{QStringLiteral("c:1"), QStringLiteral("c:2")};
    QTest::newRow("contact joins a person") << QStringLiteral("merge") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("c:1")};
    QTest::newRow("two persons become one") << QStringLiteral("merge") << QStringList{QStringLiteral("orvel://2"), QStringLiteral("orvel://1")};
    QTest::newRow("contact leaves") << QStringLiteral("unmerge") << QStringList{QStringLiteral("a:2")};
    QTest::newRow("person dissolved") << QStringLiteral("unmerge") << QStringList{QStringLiteral("orvel://2")};
}

// One manager makes a change and another on the same file has to announce it as if it had made it
// itself. The signals of the one that made the change serve as the expectation, so their order
// counts too.
void PersonManagerTest::othersChangesAreAnnounced()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, ids);

    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2")}, QStringLiteral("orvel://2"));
    // Another program, here on a connection of its own, with its own signals as the reference.
    PersonManager other(f.path());
    QSignalSpy otherAdded(&other, &PersonManager::contactAddedToPerson);
    QSignalSpy otherRemoved(&other, &PersonManager::contactRemovedFromPerson);
    if (operation == QLatin1String("merge")) {
        QVERIFY(!other.mergeContacts(ids).isNull());
    } else {
        QVERIFY(other.unmergeContact(ids.constFirst()));
    }
    // Without at least one signal the wait below would be over at once, with zero on both sides,
    // and prove nothing.
    QVERIFY(otherAdded.count() + otherRemoved.count() > 0);

    QTRY_COMPARE(f.added.count() + f.removed.count(), otherAdded.count() + otherRemoved.count());
    QCOMPARE(f.added, otherAdded);
    QCOMPARE(f.removed, otherRemoved);
    QCOMPARE(f.manager->allPersons(), other.allPersons());
}

// A manager that changes the database must first announce what others changed before it. Otherwise
// listeners would hear of person 2 without having heard of person 1, and the notice that comes
// later through the event loop must not announce it again.
void PersonManagerTest::othersChangesComeFirstAndOnce()
{
    Fixture f;
    PersonManager other(f.path());
    QCOMPARE(other.mergeContacts({QStringLiteral("theirs:1"), QStringLiteral("theirs:2")}), QStringLiteral("orvel://1"));
    // Before the event loop could tell: the own merge announces the other one first.
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("mine:1"), QStringLiteral("mine:2")}), QStringLiteral("orvel://2"));
    const QList<Signal> expected = addedSignals({QStringLiteral("theirs:1"), QStringLiteral("theirs:2")}, QStringLiteral("orvel://1"))
        + addedSignals({QStringLiteral("mine:1"), QStringLiteral("mine:2")}, QStringLiteral("orvel://2"));
    QCOMPARE(f.added, expected);

    // Once the file events have been handled, a later change of the other program is all that comes.
    QVERIFY(other.unmergeContact(QStringLiteral("theirs:1")));
    QTRY_COMPARE(f.removed.count(), 1);
    QCOMPARE(f.removed, removedSignals({QStringLiteral("theirs:1")}));
    // The list is unchanged after events have been handled, so the other program's merge was not
    // announced a second time.
    QCOMPARE(f.added, expected);
}

// When more has changed than the log keeps, the entries no longer cover the difference, and the
// manager has to find it some other way. The result must be the same as if the log had been
// complete.
void PersonManagerTest::changesBeyondTheLogAreFound()
{
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2")}, QStringLiteral("orvel://2"));
    // Another program makes more changes in one go than the change log keeps.
    {
        RawDatabase other(f.path());
        // One transaction with 12002 changes: the two rows of person 2 go, and the recursive query
        // counts from 1 to 12000 to add bulk:1 to bulk:12000 as person 3.
        QCOMPARE(other.exec(QStringLiteral("BEGIN; DELETE FROM persons WHERE personID = 2;"
                                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                                           " INSERT INTO persons SELECT 'bulk:' || i, 3 FROM n; COMMIT")
                                .arg(s_bulkContacts)),
                 SQLITE_OK);
    }
    QTRY_COMPARE(f.added.count(), s_bulkContacts);
    // The contacts are compared as sets, because no order is required here. The separate counts
    // make sure that none is announced twice.
    QSet<QString> removed;
    for (const Signal &signal : qAsConst(f.removed)) {
        removed.insert(signal.constFirst().toString());
    }
    QCOMPARE(removed, (QSet<QString>{QStringLiteral("b:1"), QStringLiteral("b:2")}));
    QCOMPARE(f.removed.count(), 2);
    QSet<QString> added;
    for (const Signal &signal : qAsConst(f.added)) {
        QCOMPARE(signal.at(1).toString(), QStringLiteral("orvel://3"));
        added.insert(signal.constFirst().toString());
    }
    QCOMPARE(added.size(), s_bulkContacts);
    QVERIFY(added.contains(QStringLiteral("bulk:1")) && added.contains(QStringLiteral("bulk:%1").arg(s_bulkContacts)));
}

// Checks that a manager empties the write-ahead log into the database when it is destroyed, even
// if it is not the last connection to the file.
void PersonManagerTest::logIsFoldedBackWhenTheManagerGoes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    const QString wal = path + QStringLiteral("-wal");
    { PersonManager schema(path); }
    // Another program keeps the file open, so no manager is the last connection, whose
    // closing would remove the log anyway.
    RawDatabase other(path);
    QVERIFY(other.read());
    for (int i = 0; i < 20; ++i) {
        // Each round creates and destroys a manager. The check inside the loop shows that its
        // merge did go into the log, so the size of zero afterwards is the work of the destructor.
        PersonManager manager(path);
        const QString pair = QStringLiteral("pair:%1").arg(i);
        QVERIFY(!manager.mergeContacts({pair + QStringLiteral(":a"), pair + QStringLiteral(":b")}).isNull());
        QVERIFY(QFileInfo(wal).size() > 0);
    }
    QVERIFY(QFileInfo::exists(wal));
    // The log still exists, held by the other connection, but has been cut to nothing. Had the
    // file been removed instead, the line above would fail.
    QCOMPARE(QFileInfo(wal).size(), 0);
    PersonManager reader(path);
    // Twenty rounds with two contacts each; none was lost when the log was folded back.
    QCOMPARE(reader.allPersons().size(), 40);
}

// A reader in another process holds an old snapshot while managers write and close. Neither side
// may disturb the other: the reader keeps seeing two rows, then four after its release, then six.
void PersonManagerTest::checkpointsLeaveReadersAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    {
        PersonManager manager(path);
        QVERIFY(!manager.mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}).isNull());
    }
    const auto reader = startHelper({s_readerOption, path});
    QCOMPARE(readLine(*reader), QByteArray("ready"));
    // From here on the reader's transaction depends on the state with two rows, so the log cannot
    // be folded back in full while it lasts.
    QCOMPARE(ask(*reader, "hold"), QByteArray("ok"));
    {
        PersonManager manager(path);
        QVERIFY(!manager.mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
        // Closing folds back what it can, without waiting for the reader's old snapshot.
    }
    // The reader still sees its snapshot, then the new rows once it looks again.
    QCOMPARE(ask(*reader, "count"), QByteArray("2"));
    // Ends the read transaction. The next count starts a new one and sees the rows of the second
    // manager.
    QCOMPARE(ask(*reader, "release"), QByteArray("ok"));
    QCOMPARE(ask(*reader, "count"), QByteArray("4"));
    {
        PersonManager manager(path);
        QVERIFY(!manager.mergeContacts({QStringLiteral("c:1"), QStringLiteral("c:2")}).isNull());
    }
    QCOMPARE(ask(*reader, "count"), QByteArray("6"));
    // With the reader idle, the log was folded back completely.
    QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    // Ends the reader's input, which finishes its command loop and lets it exit with 0.
    reader->closeWriteChannel();
    QVERIFY(reader->waitForFinished(60000));
    QCOMPARE(reader->exitCode(), 0);
}

void PersonManagerTest::instanceFoldsTheLogAtExit_data()
{
    QTest::addColumn<bool>("withApplication");
    QTest::newRow("with an application object") << true;
    QTest::newRow("without an application object") << false;
}

// The process-wide instance is not destroyed by its users, so its log has to be folded back while
// the process ends. A helper process merges one pair and exits, and the size of the log it left is
// checked here.
void PersonManagerTest::instanceFoldsTheLogAtExit()
{
    QFETCH(bool, withApplication);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    { PersonManager schema(path); }
    // Another program keeps the file open, so the log is not removed with the last connection.
    RawDatabase other(path);
    // The read opens the log's files, so this connection counts as a user of the database while
    // the helper runs.
    QVERIFY(other.read());
    QStringList arguments{s_instanceOption, path};
    if (!withApplication) {
        arguments.append(s_withoutApplication);
    }
    const auto process = startHelper(arguments);
    QVERIFY(process->waitForFinished(60000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    // Without an application object nothing runs at exit; the next connection reads the log.
    if (withApplication) {
        QCOMPARE(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    }
    // In both cases the merge must be there: its commit went to the log, and a new connection
    // reads the log together with the database.
    PersonManager reader(path);
    QCOMPARE(reader.contactsForPersonUri(QStringLiteral("orvel://1")), (QStringList{QStringLiteral("exit:a"), QStringLiteral("exit:b")}));
}

// Chooses between the helpers and the test run by the number of arguments and the option in front.
// The counts include the program's name, so the merge worker has four: program, option, path and
// prefix.
int main(int argc, char *argv[])
{
    // Checked before the application object exists: one helper runs without any.
    if (argc == 4 && qstrcmp(argv[1], s_instanceOption.toLatin1().constData()) == 0 && s_withoutApplication == QLatin1String(argv[3])) {
        // QCoreApplication::arguments needs an application object, so the raw argument is
        // converted here.
        return runInstanceMerge(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == s_workerOption) {
        return runMergeWorker(arguments.at(2), arguments.at(3));
    }
    if (arguments.size() == 3 && arguments.at(1) == s_readOnlyOption) {
        return runReadOnlyWorker(arguments.at(2));
    }
    if (arguments.size() == 3 && arguments.at(1) == s_readerOption) {
        return runReader(arguments.at(2));
    }
    if (arguments.size() == 3 && arguments.at(1) == s_instanceOption) {
        return runInstanceMerge(arguments.at(2));
    }
    // Reached when no helper option matched, so the usual command line options of a Qt test go on
    // to qExec.
    PersonManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_personmanager.moc"
