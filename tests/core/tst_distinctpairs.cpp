// SPDX-License-Identifier: LGPL-2.1-or-later
// Pairs of contacts declared different persons: stored once, announced, seen by other
// processes, and kept in a table that files of the earlier layout gain without change.
#include <LumoPeople/personmanager.h>

#include "filepermissions.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <memory>

// The failure column of contactsAreDeclaredDistinctAllOrNone_data() travels through QVariant,
// which needs the enum declared as a metatype. Pairs needs no such line, as Qt registers QList and
// QPair of known types by itself.
Q_DECLARE_METATYPE(PersonManager::Failure)

namespace
{
using Pairs = QList<QPair<QString, QString>>;

// main() looks for this word as the first argument and then acts as a second process on the
// database instead of running the tests.
const QString s_helperOption = QStringLiteral("--distinct-helper");
const QString s_recordCommand = QStringLiteral("record");
const QString s_readOnlyCommand = QStringLiteral("read-only");
// The four IDs sort as a < b < c < d. Expected values rely on this, since a pair is announced and
// listed with the smaller ID first, whichever way round it was declared.
const QString s_a = QStringLiteral("src:a");
const QString s_b = QStringLiteral("src:b");
const QString s_c = QStringLiteral("src:c");
const QString s_d = QStringLiteral("src:d");

// The layout of a person database before the distinct pairs, as that code wrote it.
const QStringList s_earlierLayout = {
    QStringLiteral("CREATE TABLE IF NOT EXISTS persons (contactID VARCHAR UNIQUE NOT NULL, personID INT NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS contactIdIndex ON persons (contactId)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS personIdIndex ON persons (personId)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS personStoreState (lastPersonID INTEGER NOT NULL, prunedChangeID INTEGER NOT NULL)"),
    QStringLiteral("INSERT INTO personStoreState SELECT COALESCE(MAX(personID), 0), 0 FROM persons"
                   " WHERE typeof(personID) = 'integer' AND NOT EXISTS (SELECT 1 FROM personStoreState)"),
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
    QStringLiteral("CREATE TRIGGER IF NOT EXISTS personChangesPruned AFTER INSERT ON personChanges WHEN NEW.changeID % 1000 = 0 BEGIN"
                   " DELETE FROM personChanges WHERE changeID <= NEW.changeID - 10000;"
                   " UPDATE personStoreState SET prunedChangeID = NEW.changeID - 10000 WHERE prunedChangeID < NEW.changeID - 10000;"
                   " END"),
    QStringLiteral("INSERT INTO persons VALUES ('src:a', 1), ('src:b', 1), ('src:c', 2)"),
    QStringLiteral("PRAGMA user_version = 1"),
};
// What the earlier code reads of a file it opens.
const QStringList s_earlierReads = {
    QStringLiteral("PRAGMA user_version"),
    QStringLiteral("SELECT personID, contactID FROM persons ORDER BY contactID"),
    QStringLiteral("SELECT lastPersonID, prunedChangeID FROM personStoreState"),
    QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name <> 'distinctContacts' AND name NOT LIKE 'sqlite_autoindex_distinct%' ORDER BY name"),
};

/**
 * A process that may not write the database: prints whether it is usable, the contacts
 * of person 1, the pairs, and what became of a declaration, one "key=value" line each.
 */
int runReadOnlyHelper(const QString &path)
{
    // Has to come before the manager opens the file, so that the file's permissions count for this
    // process. Exit code 2 keeps a failed setup apart from the 0 that the test expects.
    if (!dropFilePermissionOverrides()) {
        return 2;
    }
    PersonManager manager(path);
    QTextStream out(stdout);
    // QTextStream writes a bool as 0 or 1, which is the form the test compares with, as in
    // "usable=1".
    out << "usable=" << manager.isUsable() << Qt::endl;
    out << "contacts=" << manager.contactsForPersonUri(QStringLiteral("orvel://1")).join(QLatin1Char(',')) << Qt::endl;
    out << "pairs=" << manager.distinctPairs().size() << Qt::endl;
    // In the file the test prepares, src:a belongs to person 1 and src:c to person 2, so the pair
    // itself is acceptable and a refusal comes from the missing write access.
    out << "record=" << manager.recordDistinctPair(s_a, s_c) << Qt::endl;
    // Read right after the declaration, whose outcome it tells. The enum goes out as its number,
    // and the test builds its expected line with the same cast.
    out << "failure=" << int(manager.lastFailure()) << Qt::endl;
    return 0;
}

/** Another process declaring (record A B) or taking back (forget A B) one pair on the database. */
int runHelper(const QStringList &arguments)
{
    // The arguments are the database path, the command and two contacts. The read-only command
    // ignores the last two, which are there to keep the argument count the same for all commands.
    if (arguments.at(1) == s_readOnlyCommand) {
        return runReadOnlyHelper(arguments.at(0));
    }
    PersonManager manager(arguments.at(0));
    // A word other than the record command ends up in the forget branch, so a mistyped command
    // takes a pair back instead of failing.
    const bool done = arguments.at(1) == s_recordCommand ? manager.recordDistinctPair(arguments.at(2), arguments.at(3))
                                                         : manager.forgetDistinctPair(arguments.at(2), arguments.at(3));
    return done ? 0 : 1;
}

// The rows the earlier code reads, one text per row and statement.
QStringList earlierReads(const QString &path)
{
    // The user version comes first because its statement heads s_earlierReads. The tests depend on
    // that place when they check the version and cut it off before comparing the rest.
    QStringList rows;
    {
        // The inner block ends the life of the connection object and its queries before
        // removeDatabase() is called. Qt warns about a connection still in use if one of them is
        // left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        if (!db.open()) {
            return {QStringLiteral("cannot open")};
        }
        for (const QString &statement : s_earlierReads) {
            // This constructor executes the statement at once. One that fails yields no rows, so a
            // missing table shows up as missing lines in the comparison.
            QSqlQuery query(statement, db);
            while (query.next()) {
                QStringList values;
                for (int column = 0; column < query.record().count(); ++column) {
                    // Values are compared as text, and a NULL becomes an empty string. A persons
                    // row of the prepared file reads "1|src:a".
                    values.append(query.value(column).toString());
                }
                rows.append(values.join(QLatin1Char('|')));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return rows;
}

// Makes the database refuse to store @p pair, as a failing disk or a constraint would.
bool refuseToStore(const QString &path, const QPair<QString, QString> &pair)
{
    // The trigger is stored in the file, so it also acts on the manager's own connection. The
    // table distinctContacts must exist already, which means a manager has to have opened the file
    // before this is called.
    bool created = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("refuser"));
        db.setDatabaseName(path);
        // RAISE(ABORT) undoes the one failing statement and leaves the surrounding transaction
        // open, so pairs stored just before it vanish only if the manager rolls back. The pair
        // must be given smaller ID first, as the table holds it, or the condition does not match.
        // The IDs are put into the SQL text as they are and must hold no apostrophe.
        created = db.open()
            && QSqlQuery(db).exec(QStringLiteral("CREATE TRIGGER refusePair BEFORE INSERT ON distinctContacts"
                                                 " WHEN NEW.firstContactID = '%1' AND NEW.secondContactID = '%2'"
                                                 " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                      .arg(pair.first, pair.second));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("refuser"));
    return created;
}

// Builds a database file by running s_earlierLayout in order and tells whether each statement
// worked. The triggers exist before the three persons rows go in, so these rows also fill
// personChanges, and lastPersonID climbs from 0 to 1 and then to 2. The user version is set last.
bool writeEarlierFile(const QString &path)
{
    bool written = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        written = db.open() && QSqlQuery(QStringLiteral("PRAGMA journal_mode=WAL"), db).isActive();
        for (const QString &statement : s_earlierLayout) {
            // After the first failure the remaining statements are skipped, and the result stays
            // false.
            written = written && QSqlQuery(db).exec(statement);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return written;
}
}

// Tests PersonManager objects that each work on a database file in a temporary directory, not the
// process-wide instance. init() and cleanup() run around each test function and each data row, so
// no pair or trigger is carried from one to the next. The tests reach the same file through
// path(), whether by a second manager, a plain SQL connection or a helper process.
class DistinctPairsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pairIsStoredOnceWhateverTheOrder();
    void forgettingTakesThePairBack();
    void pairOfPersonsOrOneContactIsRefused_data();
    void pairOfPersonsOrOneContactIsRefused();
    void contactsAreDeclaredDistinctAllOrNone_data();
    void contactsAreDeclaredDistinctAllOrNone();
    void earlierFileGainsTheTableWithItsPersonsUnchanged();
    void earlierCodeReadsAFileWithPairsAsBefore();
    void readOnlyEarlierFileIsReadWithoutPairs();
    void otherProcessDeclarationsAreAnnounced();

private:
    QString path() const;

    // Declared before the manager, so that it is destroyed after it and the directory outlives the
    // open database.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PersonManager> m_manager;
};

void DistinctPairsTest::initTestCase()
{
    // Points the standard paths at Qt's test locations, away from the data of the user who runs
    // the tests.
    QStandardPaths::setTestModeEnabled(true);
}

void DistinctPairsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void DistinctPairsTest::cleanup()
{
    // The manager goes first, because its connection still has the file open in the directory that
    // is removed next.
    m_manager.reset();
    m_dir.reset();
}

// The file need not exist yet. Most tests start from an empty directory and let the manager create
// it, while those on the earlier layout write it first.
QString DistinctPairsTest::path() const
{
    return m_dir->filePath(QStringLiteral("persondb"));
}

// Declares b-a, a-b and c-a. The first is stored and announced as a-b, the second succeeds without
// a new row or signal, and the third becomes a-c, which leaves two pairs and two signals from
// three calls.
void DistinctPairsTest::pairIsStoredOnceWhateverTheOrder()
{
    m_manager = std::make_unique<PersonManager>(path());
    // The spies belong to this manager. They are read before it is replaced further down, since
    // the new one is not connected to them.
    QSignalSpy recorded(m_manager.get(), &PersonManager::distinctPairRecorded);
    QSignalSpy forgotten(m_manager.get(), &PersonManager::distinctPairForgotten);
    QVERIFY(m_manager->recordDistinctPair(s_b, s_a));
    QVERIFY(m_manager->recordDistinctPair(s_a, s_b));
    QVERIFY(m_manager->recordDistinctPair(s_c, s_a));
    QCOMPARE(m_manager->lastFailure(), PersonManager::Failure::None);
    // QSignalSpy is a list with one argument list per signal, so this checks the number, the order
    // and the arguments of the signals in one comparison.
    QCOMPARE(recorded, (QList<QList<QVariant>>{{s_a, s_b}, {s_a, s_c}}));
    QVERIFY(forgotten.isEmpty());
    QCOMPARE(m_manager->distinctPairs(), (Pairs{{s_a, s_b}, {s_a, s_c}}));
    // Kept in the file: a new connection reads them, and the persons stay untouched.
    m_manager = std::make_unique<PersonManager>(path());
    QCOMPARE(m_manager->distinctPairs(), (Pairs{{s_a, s_b}, {s_a, s_c}}));
    // Declaring contacts distinct must not create a person for them.
    QVERIFY(m_manager->allPersons().isEmpty());
}

// The first call names the pair in reverse and still removes it. Repeating it, or taking back a
// pair that was never declared, also counts as success but announces nothing, so three calls give
// one signal.
void DistinctPairsTest::forgettingTakesThePairBack()
{
    m_manager = std::make_unique<PersonManager>(path());
    QVERIFY(m_manager->recordDistinctPair(s_a, s_b));
    QSignalSpy forgotten(m_manager.get(), &PersonManager::distinctPairForgotten);
    QVERIFY(m_manager->forgetDistinctPair(s_b, s_a));
    QVERIFY(m_manager->forgetDistinctPair(s_b, s_a));
    QVERIFY(m_manager->forgetDistinctPair(s_a, s_c));
    QCOMPARE(forgotten, (QList<QList<QVariant>>{{s_a, s_b}}));
    QVERIFY(m_manager->distinctPairs().isEmpty());
}

// The column "named" holds the URI that the manager has to report as the cause: the person, on
// whichever side it stands, or the contact that was given twice.
void DistinctPairsTest::pairOfPersonsOrOneContactIsRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("named");
    QTest::newRow("person first") << QStringLiteral("orvel://1") << s_a << QStringLiteral("orvel://1");
    QTest::newRow("person second") << s_a << QStringLiteral("orvel://2") << QStringLiteral("orvel://2");
    QTest::newRow("one contact twice") << s_a << s_a << s_a;
}

void DistinctPairsTest::pairOfPersonsOrOneContactIsRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, named);
    m_manager = std::make_unique<PersonManager>(path());
    QSignalSpy recorded(m_manager.get(), &PersonManager::distinctPairRecorded);
    QSignalSpy forgotten(m_manager.get(), &PersonManager::distinctPairForgotten);
    // The failure and its URI are read before forgetDistinctPair() is called, because that call is
    // refused too and could set them anew.
    QVERIFY(!m_manager->recordDistinctPair(first, second));
    QCOMPARE(m_manager->lastFailure(), PersonManager::Failure::NotAContactPair);
    QCOMPARE(m_manager->lastFailureUri(), named);
    QVERIFY(!m_manager->forgetDistinctPair(first, second));
    QVERIFY(recorded.isEmpty());
    QVERIFY(forgotten.isEmpty());
    QVERIFY(m_manager->distinctPairs().isEmpty());
}

// "announced" lists the expected signals in order, looping over src:a and then src:b. The pair a-c
// is left out of it, as it is already stored and must not be announced again.
void DistinctPairsTest::contactsAreDeclaredDistinctAllOrNone_data()
{
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("refuseLastPair");
    QTest::addColumn<PersonManager::Failure>("failure");
    QTest::addColumn<Pairs>("announced");
    // The contacts of one person, src:a and src:b, against those of another; src:a and
    // src:c were declared distinct before.
    QTest::newRow("every pair") << QStringList{s_c, s_d} << false << PersonManager::Failure::None << Pairs{{s_a, s_d}, {s_b, s_c}, {s_b, s_d}};
    // The refused pair is b-d. a-d and b-c are acceptable, yet must be neither stored nor
    // announced, so an implementation that commits or signals pair by pair fails here.
    QTest::newRow("last pair refused") << QStringList{s_c, s_d} << true << PersonManager::Failure::Unusable << Pairs();
    // The person stands behind a valid contact, so a check made only as the pairs are stored would
    // already have let src:c through.
    QTest::newRow("a person among them") << QStringList{s_c, QStringLiteral("orvel://1")} << false << PersonManager::Failure::NotAContactPair << Pairs();
    // src:b would have to be distinct from itself, which spoils the whole call even though a-b and
    // b-c are valid pairs.
    QTest::newRow("a contact on both sides") << QStringList{s_c, s_b} << false << PersonManager::Failure::NotAContactPair << Pairs();
}

void DistinctPairsTest::contactsAreDeclaredDistinctAllOrNone()
{
    QFETCH(QStringList, others);
    QFETCH(bool, refuseLastPair);
    QFETCH(PersonManager::Failure, failure);
    QFETCH(Pairs, announced);
    m_manager = std::make_unique<PersonManager>(path());
    // Declared before the spy exists, so its signal is not counted. It also has to survive the
    // refused calls below.
    QVERIFY(m_manager->recordDistinctPair(s_a, s_c));
    if (refuseLastPair) {
        // Placed after the manager has opened the file, as the trigger needs its table. With src:d
        // as the last of the others the pair is b-d, already in stored order.
        QVERIFY(refuseToStore(path(), {s_b, others.last()}));
    }
    QSignalSpy recorded(m_manager.get(), &PersonManager::distinctPairRecorded);
    QCOMPARE(m_manager->recordDistinctContacts({s_a, s_b}, others), failure == PersonManager::Failure::None);
    QCOMPARE(m_manager->lastFailure(), failure);
    QList<QList<QVariant>> signalled;
    // Starts with the pair declared beforehand. When a call is refused, "announced" is empty and
    // this one pair is all that may be left.
    Pairs stored{{s_a, s_c}};
    for (const auto &pair : qAsConst(announced)) {
        signalled.append({pair.first, pair.second});
        stored.append(pair);
    }
    // QPair compares the first member and then the second, which is the order distinctPairs() is
    // expected to return: a-c, a-d, b-c, b-d.
    std::sort(stored.begin(), stored.end());
    QCOMPARE(recorded, signalled);
    QCOMPARE(m_manager->distinctPairs(), stored);
    // What another connection reads is what was committed.
    QCOMPARE(PersonManager(path()).distinctPairs(), stored);
}

// Opening the file is enough to bring it from version 1 to 2. The rows of persons and
// personStoreState and the schema apart from the new table must come out identical, which is why
// the version is taken off both lists before they are compared.
void DistinctPairsTest::earlierFileGainsTheTableWithItsPersonsUnchanged()
{
    QVERIFY(writeEarlierFile(path()));
    QStringList before = earlierReads(path());
    // Makes sure that the earlier file was really written and can be read, as two failed reads
    // would otherwise compare as equal.
    QCOMPARE(before.first(), QStringLiteral("1"));
    m_manager = std::make_unique<PersonManager>(path());
    QVERIFY(m_manager->isUsable());
    QVERIFY(m_manager->distinctPairs().isEmpty());
    // Closes the manager's connection, so that the reader sees the file as it is left behind.
    m_manager.reset();
    QStringList after = earlierReads(path());
    QCOMPARE(after.takeFirst(), QStringLiteral("2"));
    before.removeFirst();
    QCOMPARE(after, before);

    m_manager = std::make_unique<PersonManager>(path());
    // The new table has to work as well as exist. src:a and src:c belong to persons 1 and 2, and
    // person 1 must keep both of its contacts.
    QVERIFY(m_manager->recordDistinctPair(s_a, s_c));
    QCOMPARE(m_manager->distinctPairs(), (Pairs{{s_a, s_c}}));
    QCOMPARE(m_manager->contactsForPersonUri(QStringLiteral("orvel://1")), (QStringList{s_a, s_b}));
}

void DistinctPairsTest::earlierCodeReadsAFileWithPairsAsBefore()
{
    // The earlier code takes a file of user version 1 or more as set up and reads only
    // its own tables, which the pairs leave exactly as that code wrote them.
    QVERIFY(writeEarlierFile(path()));
    const QStringList before = earlierReads(path());
    m_manager = std::make_unique<PersonManager>(path());
    QVERIFY(m_manager->recordDistinctPair(s_a, s_c));
    m_manager.reset();
    QStringList after = earlierReads(path());
    // The version may grow, since the earlier code accepts 1 or more. It must not fall, as a lower
    // number would make that code set the file up again.
    QVERIFY(after.first().toInt() >= before.first().toInt());
    after.removeFirst();
    QCOMPARE(after, before.mid(1));
}

// A file that cannot be written cannot gain the table either. The manager must still be usable,
// read the persons, report no pairs and refuse a declaration with ReadOnly.
void DistinctPairsTest::readOnlyEarlierFileIsReadWithoutPairs()
{
    QVERIFY(writeEarlierFile(path()));
    const QStringList before = earlierReads(path());
    // The directory keeps its own permissions. SQLite places the -wal and -shm files of a WAL
    // database there, next to the file.
    QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    // A process of its own, since it gives up the right to write what it may not.
    QProcess helper;
    // The two empty strings bring the count to the six arguments that main() asks for. With fewer,
    // the child would run the whole test program instead.
    helper.start(QCoreApplication::applicationFilePath(), {s_helperOption, path(), s_readOnlyCommand, QString(), QString()});
    QVERIFY(helper.waitForFinished(60000));
    // Given back before the checks, because a failing QCOMPARE leaves the function at once.
    QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(helper.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{QStringLiteral("usable=1"), QStringLiteral("contacts=src:a,src:b"), QStringLiteral("pairs=0"),
                                 QStringLiteral("record=0"), QStringLiteral("failure=%1").arg(int(PersonManager::Failure::ReadOnly))}));
    // The file stays as the earlier code wrote it, version and all.
    QCOMPARE(earlierReads(path()), before);
}

void DistinctPairsTest::otherProcessDeclarationsAreAnnounced()
{
    m_manager = std::make_unique<PersonManager>(path());
    // Recorded before the spies are attached, so that they see just what the other process causes.
    QVERIFY(m_manager->recordDistinctPair(s_a, s_b));
    QSignalSpy recorded(m_manager.get(), &PersonManager::distinctPairRecorded);
    QSignalSpy forgotten(m_manager.get(), &PersonManager::distinctPairForgotten);
    // QProcess::execute() blocks until the child has ended and does not run this process's event
    // loop, so a change made there is noticed in the wait() that follows. A child that fails to
    // start or crashes gives a negative result, which the comparisons with 0 catch as well.
    const auto runOther = [this](const QString &command, const QString &first, const QString &second) {
        return QProcess::execute(QCoreApplication::applicationFilePath(), {s_helperOption, path(), command, first, second});
    };
    QCOMPARE(runOther(s_recordCommand, s_c, s_a), 0);
    QVERIFY(recorded.wait());
    QCOMPARE(recorded, (QList<QList<QVariant>>{{s_a, s_c}}));
    QCOMPARE(runOther(QStringLiteral("forget"), s_b, s_a), 0);
    QVERIFY(forgotten.wait());
    QCOMPARE(forgotten, (QList<QList<QVariant>>{{s_a, s_b}}));
    // Forgetting one pair must not announce the other one a second time.
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(m_manager->distinctPairs(), (Pairs{{s_a, s_c}}));
}

// The program plays two parts. With exactly six arguments and the helper option it works on the
// database and leaves with runHelper()'s exit code; otherwise it runs the tests and QTest reads
// the command line.
int main(int argc, char **argv)
{
    // The six are the program, the option, the path, the command and two contacts. The count is
    // tested first, so argv[1] is not touched when it is missing.
    if (argc == 6 && QLatin1String(argv[1]) == s_helperOption) {
        QCoreApplication app(argc, argv);
        // Drops the program name and the option, which puts the path at index 0, where runHelper()
        // expects it.
        return runHelper(QCoreApplication::arguments().mid(2));
    }
    QCoreApplication app(argc, argv);
    DistinctPairsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_distinctpairs.moc"
