#include "personmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sqlite3.h>

#include <memory>

namespace
{
const QString s_workerOption = QStringLiteral("--merge-worker");
const int s_workerMerges = 300;

using Rows = QMultiHash<QString, QString>;
using Signal = QList<QVariant>;

/** A person manager on a database of its own, with spies on both signals. */
struct Fixture {
    Fixture()
        : manager(new PersonManager(dir.filePath(QStringLiteral("persondb"))))
        , added(manager.get(), &PersonManager::contactAddedToPerson)
        , removed(manager.get(), &PersonManager::contactRemovedFromPerson)
    {
    }

    QTemporaryDir dir;
    std::unique_ptr<PersonManager> manager;
    QSignalSpy added;
    QSignalSpy removed;
};

/** Runs @p ids through a merge that must succeed with @p expected, and forgets its signals. */
void seed(Fixture &f, const QStringList &ids, const QString &expected)
{
    QCOMPARE(f.manager->mergeContacts(ids), expected);
    f.added.clear();
}

QList<Signal> addedSignals(const QStringList &contacts, const QString &person)
{
    QList<Signal> result;
    for (const QString &contact : contacts) {
        result.append(Signal{contact, person});
    }
    return result;
}

QList<Signal> removedSignals(const QStringList &contacts)
{
    QList<Signal> result;
    for (const QString &contact : contacts) {
        result.append(Signal{contact});
    }
    return result;
}

/** The connection registered since the registry held @p before. */
QString newConnectionName(const QStringList &before)
{
    const QStringList after = QSqlDatabase::connectionNames();
    for (const QString &name : after) {
        if (!before.contains(name)) {
            return name;
        }
    }
    return QString();
}

sqlite3 *sqliteHandle(const QString &connectionName)
{
    const QVariant handle = QSqlDatabase::database(connectionName, false).driver()->handle();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(handle.constData()) : nullptr;
}

QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/**
 * The worker half of the concurrency test: opens the database, says "ready", waits for a
 * line on standard input, then merges fresh contact pairs and prints each result.
 */
int runMergeWorker(const QString &databasePath, const QString &prefix)
{
    PersonManager manager(databasePath);
    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    QTextStream(stdin).readLine();
    for (int i = 0; i < s_workerMerges; ++i) {
        const QString pair = prefix + QLatin1Char(':') + QString::number(i);
        out << manager.mergeContacts({pair + QStringLiteral(":a"), pair + QStringLiteral(":b")}) << Qt::endl;
    }
    return 0;
}
}

class PersonManagerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void instanceKeepsItsFirstDatabase();
    void newPersonsGetTheNextNumber();
    void fewerThanTwoIdsMergeNothing_data();
    void fewerThanTwoIdsMergeNothing();
    void mergingPersonsKeepsTheFirst_data();
    void mergingPersonsKeepsTheFirst();
    void failedMergeChangesNothing_data();
    void failedMergeChangesNothing();
    void malformedPersonUrisNameNoPerson_data();
    void malformedPersonUrisNameNoPerson();
    void queriesAnswerFromTheTable();
    void unmerge_data();
    void unmerge();
    void contactUrisAreStoredVerbatim_data();
    void contactUrisAreStoredVerbatim();
    void unusableDatabaseFailsCleanly_data();
    void unusableDatabaseFailsCleanly();
    void failedCommitRollsBack();
    void failedDeleteIsReported_data();
    void failedDeleteIsReported();
    void exhaustedNumbersFailTheMerge();
    void databaseIsDurable();
    void secondManagerLeavesTheInstanceConnection();
    void concurrentProcessesGetDistinctPersons();

private:
    QTemporaryDir m_instanceDir;
};

void PersonManagerTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_instanceDir.isValid());
    QVERIFY(PersonManager::instance(m_instanceDir.filePath(QStringLiteral("persondb"))));
}

void PersonManagerTest::instanceKeepsItsFirstDatabase()
{
    QTemporaryDir otherDir;
    const QString otherPath = otherDir.filePath(QStringLiteral("persondb"));
    PersonManager *const instance = PersonManager::instance();
    QCOMPARE(PersonManager::instance(otherPath), instance);
    QVERIFY(!QFile::exists(otherPath));
    QVERIFY(!instance->parent());
    const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("orvelPersonsManager"), false);
    QVERIFY(db.isOpen());
    QCOMPARE(db.databaseName(), m_instanceDir.filePath(QStringLiteral("persondb")));
}

void PersonManagerTest::newPersonsGetTheNextNumber()
{
    Fixture f;
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}), QStringLiteral("orvel://1"));
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}), QStringLiteral("orvel://2"));
    QCOMPARE(f.added, addedSignals({QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"))
                 + addedSignals({QStringLiteral("b:1"), QStringLiteral("b:2"), QStringLiteral("b:3")}, QStringLiteral("orvel://2")));
    QCOMPARE(f.removed.count(), 0);

    // Once the highest person is gone, its number is handed out again.
    QVERIFY(f.manager->unmergeContact(QStringLiteral("orvel://2")));
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("c:1"), QStringLiteral("c:2")}), QStringLiteral("orvel://2"));
}

void PersonManagerTest::fewerThanTwoIdsMergeNothing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one contact") << QStringList{QStringLiteral("new:1")};
    QTest::newRow("one person") << QStringList{QStringLiteral("orvel://1")};
}

void PersonManagerTest::fewerThanTwoIdsMergeNothing()
{
    QFETCH(QStringList, ids);
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    const Rows before = f.manager->allPersons();

    QVERIFY(f.manager->mergeContacts(ids).isNull());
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
    QTest::newRow("same person twice") << QStringList{QStringLiteral("orvel://3"), QStringLiteral("orvel://3")} << QStringLiteral("orvel://3")
                                       << QStringList() << QStringList();
    QTest::newRow("a person named twice moves once")
        << QStringList{QStringLiteral("orvel://3"), QStringLiteral("orvel://5"), QStringLiteral("orvel://5")} << QStringLiteral("orvel://3") << ofFive
        << QStringList();
}

void PersonManagerTest::mergingPersonsKeepsTheFirst()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, survivor);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, inserted);

    Fixture f;
    // A person URI with contacts adds them to that person, whatever its number.
    seed(f, {QStringLiteral("orvel://3"), QStringLiteral("p3:a"), QStringLiteral("p3:b")}, QStringLiteral("orvel://3"));
    seed(f, {QStringLiteral("orvel://5"), QStringLiteral("p5:a"), QStringLiteral("p5:b")}, QStringLiteral("orvel://5"));
    Rows expected = f.manager->allPersons();
    for (const QString &contact : moved + inserted) {
        expected.remove(f.manager->personUriForContact(contact), contact);
        expected.insert(survivor, contact);
    }

    QCOMPARE(f.manager->mergeContacts(ids), survivor);
    QCOMPARE(f.added, addedSignals(moved + inserted, survivor));
    QCOMPARE(f.manager->allPersons(), expected);
    for (const QString &id : ids) {
        if (id != survivor && id.startsWith(QLatin1String("orvel://"))) {
            QVERIFY(f.manager->contactsForPersonUri(id).isEmpty());
        }
    }
}

void PersonManagerTest::failedMergeChangesNothing_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("contact already in another person") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("b:1")};
    QTest::newRow("contact already in a person") << QStringList{QStringLiteral("new:1"), QStringLiteral("a:1")};
    QTest::newRow("same contact twice") << QStringList{QStringLiteral("new:1"), QStringLiteral("new:1")};
    QTest::newRow("persons and a stored contact") << QStringList{QStringLiteral("orvel://1"), QStringLiteral("orvel://2"), QStringLiteral("b:1")};
}

void PersonManagerTest::failedMergeChangesNothing()
{
    QFETCH(QStringList, ids);
    Fixture f;
    seed(f, {QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("b:1"), QStringLiteral("b:2")}, QStringLiteral("orvel://2"));
    const Rows before = f.manager->allPersons();

    QVERIFY(f.manager->mergeContacts(ids).isNull());
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
    // The failed merge left no transaction open behind it.
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("c:1"), QStringLiteral("c:2")}), QStringLiteral("orvel://3"));
}

void PersonManagerTest::malformedPersonUrisNameNoPerson_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("letters") << QStringLiteral("orvel://abc");
    QTest::newRow("negative") << QStringLiteral("orvel://-7");
    QTest::newRow("plus sign") << QStringLiteral("orvel://+7");
    QTest::newRow("no number") << QStringLiteral("orvel://");
    QTest::newRow("zero") << QStringLiteral("orvel://0");
    QTest::newRow("leading zeros") << QStringLiteral("orvel://007");
    QTest::newRow("blank before") << QStringLiteral("orvel:// 7");
    QTest::newRow("blank after") << QStringLiteral("orvel://7 ");
    QTest::newRow("fraction") << QStringLiteral("orvel://7.0");
    QTest::newRow("exponent") << QStringLiteral("orvel://7e0");
    QTest::newRow("hexadecimal") << QStringLiteral("orvel://0x7");
    QTest::newRow("too large") << QStringLiteral("orvel://9223372036854775808");
    QTest::newRow("sql") << QStringLiteral("orvel://7 OR 1=1");
}

void PersonManagerTest::malformedPersonUrisNameNoPerson()
{
    QFETCH(QString, uri);
    Fixture f;
    seed(f, {QStringLiteral("orvel://7"), QStringLiteral("a:1"), QStringLiteral("a:2")}, QStringLiteral("orvel://7"));
    const Rows before = f.manager->allPersons();

    const QRegularExpression refusal(QStringLiteral("^Refusing to merge the malformed person URI \"%1\"$").arg(QRegularExpression::escape(uri)));
    QTest::ignoreMessage(QtWarningMsg, refusal);
    QVERIFY(f.manager->mergeContacts({uri, QStringLiteral("new:1")}).isNull());
    QTest::ignoreMessage(QtWarningMsg, refusal);
    QVERIFY(f.manager->mergeContacts({QStringLiteral("orvel://7"), uri}).isNull());
    QVERIFY(f.manager->contactsForPersonUri(uri).isEmpty());
    QVERIFY(f.manager->unmergeContact(uri));

    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.added.count(), 0);
    QCOMPARE(f.removed.count(), 0);
}

void PersonManagerTest::queriesAnswerFromTheTable()
{
    Fixture f;
    seed(f, {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("orvel://1"));
    seed(f, {QStringLiteral("orvel://2"), QStringLiteral("c")}, QStringLiteral("orvel://2"));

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
        it = remaining.contains(it.value()) ? std::next(it) : expected.erase(it);
    }

    QVERIFY(f.manager->unmergeContact(id));
    QCOMPARE(f.removed, removedSignals(announced));
    QCOMPARE(f.added.count(), 0);
    // A person left with one contact stays stored.
    QCOMPARE(f.manager->allPersons(), expected);
}

void PersonManagerTest::contactUrisAreStoredVerbatim_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("statement injection") << QStringLiteral("x'); DROP TABLE persons; --");
    QTest::newRow("quotes and semicolons") << QStringLiteral("a:\"quoted\";'single';`back`");
    QTest::newRow("placeholders") << QStringLiteral("a:? :name @p $1 %s");
    QTest::newRow("non-ASCII") << QStringLiteral("im:ümlaut@тест.рф/日本語/😀");
    QTest::newRow("almost a person") << QStringLiteral("orvel:/1");
    QTest::newRow("surrounding blanks") << QStringLiteral("  a:1\t\n");
    QTest::newRow("embedded nul") << QString(QStringLiteral("a:1")).append(QChar(0)).append(QStringLiteral("tail"));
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("verbatim"));
        db.setDatabaseName(f.dir.filePath(QStringLiteral("persondb")));
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT contactID, personID, typeof(personID) FROM persons ORDER BY rowid")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), uri);
        QCOMPARE(query.value(1).toLongLong(), 1);
        QCOMPARE(query.value(2).toString(), QStringLiteral("integer"));
        QVERIFY(query.next());
        QVERIFY(!query.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("verbatim"));

    QVERIFY(f.manager->unmergeContact(uri));
    QCOMPARE(f.manager->contactsForPersonUri(person), QStringList{QStringLiteral("plain:1")});
}

void PersonManagerTest::unusableDatabaseFailsCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("databasePath");

    // Running as root ignores permissions; a directory under a regular file can never be made.
    QTest::newRow("directory cannot exist") << QStringLiteral("plainfile") << QByteArray("not a directory") << QStringLiteral("plainfile/orvel/persondb");
    QTest::newRow("not a database") << QStringLiteral("persondb") << QByteArray("name,number\nsomebody,12345\n") << QStringLiteral("persondb");
    QByteArray large(64 * 1024, '\0');
    large.replace(0, 16, "SQLite format 2\0");
    QTest::newRow("database header of another kind") << QStringLiteral("persondb") << large << QStringLiteral("persondb");
}

void PersonManagerTest::unusableDatabaseFailsCleanly()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, databasePath);

    QTemporaryDir dir;
    {
        QFile existing(dir.filePath(file));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        QCOMPARE(existing.write(contents), contents.size());
    }
    const QString path = dir.filePath(databasePath);

    QTest::ignoreMessage(QtWarningMsg, QStringLiteral("Couldn't open the database at \"%1\"").arg(path).toUtf8().constData());
    PersonManager manager(path);
    QSignalSpy added(&manager, &PersonManager::contactAddedToPerson);
    QSignalSpy removed(&manager, &PersonManager::contactRemovedFromPerson);

    QVERIFY(manager.allPersons().isEmpty());
    QVERIFY(manager.contactsForPersonUri(QStringLiteral("orvel://1")).isEmpty());
    QVERIFY(manager.personUriForContact(QStringLiteral("a:1")).isNull());
    QVERIFY(manager.mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")}).isNull());
    QVERIFY(manager.mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("a:2")}).isNull());
    for (const QString &id : {QStringLiteral("a:1"), QStringLiteral("orvel://1")}) {
        QTest::ignoreMessage(QtWarningMsg,
                             QStringLiteral("Couldn't unmerge \"%1\" in the database at \"%2\" - \"the database is not open\"").arg(id, path).toUtf8().constData());
        QVERIFY(!manager.unmergeContact(id));
    }
    QCOMPARE(added.count(), 0);
    QCOMPARE(removed.count(), 0);

    // The file found there is neither rewritten nor joined by journal files.
    QCOMPARE(fileContents(dir.filePath(file)), contents);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{file});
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
    QVERIFY(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
    QVERIFY(f.manager->mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("b:3")}).isNull());
    sqlite3_commit_hook(handle, nullptr, nullptr);

    QCOMPARE(f.added.count(), 0);
    QCOMPARE(f.manager->allPersons(), before);
    QCOMPARE(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}), QStringLiteral("orvel://2"));
}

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
        return action == SQLITE_DELETE ? SQLITE_DENY : SQLITE_OK;
    };
    QCOMPARE(sqlite3_set_authorizer(handle, denyDeletes, nullptr), SQLITE_OK);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Couldn't unmerge \"%1\" in the database at \".*persondb\" - \"not authorized.*\"$")
                                                .arg(QRegularExpression::escape(id))));
    QVERIFY(!f.manager->unmergeContact(id));
    sqlite3_set_authorizer(handle, nullptr, nullptr);

    QCOMPARE(f.removed.count(), 0);
    QCOMPARE(f.manager->allPersons(), rows);
}

void PersonManagerTest::exhaustedNumbersFailTheMerge()
{
    Fixture f;
    const QString largest = QStringLiteral("orvel://9223372036854775807");
    seed(f, {largest, QStringLiteral("a:1")}, largest);
    const Rows before = f.manager->allPersons();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No person number is left in the database at \".*persondb\"$")));
    QVERIFY(f.manager->mergeContacts({QStringLiteral("b:1"), QStringLiteral("b:2")}).isNull());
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
    QSqlQuery query(QSqlDatabase::database(name, false));
    QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("wal"));
    QVERIFY(query.exec(QStringLiteral("PRAGMA synchronous")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2); // FULL
}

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
        QCOMPARE(instanceAdded.count(), 2);
    }
    // The destroyed manager's connection is gone; the instance's is untouched.
    QCOMPARE(QSqlDatabase::connectionNames().contains(otherName), false);
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size());
    QVERIFY(!instance->personUriForContact(QStringLiteral("instance:2")).isNull());
    QVERIFY(instance->unmergeContact(instance->personUriForContact(QStringLiteral("instance:2"))));
    QVERIFY(instance->allPersons().isEmpty());
}

void PersonManagerTest::concurrentProcessesGetDistinctPersons()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("persondb"));
    // Set up before the workers start, so only their merges compete.
    PersonManager manager(path);
    const QStringList prefixes{QStringLiteral("first"), QStringLiteral("second")};
    std::vector<std::unique_ptr<QProcess>> workers;
    for (const QString &prefix : prefixes) {
        workers.emplace_back(new QProcess);
        QProcess &worker = *workers.back();
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(QCoreApplication::applicationFilePath(), {s_workerOption, path, prefix});
        QVERIFY(worker.waitForStarted());
    }
    // Both have opened the database before either merges, so their merges overlap.
    for (auto &worker : workers) {
        while (!worker->canReadLine()) {
            QVERIFY2(worker->waitForReadyRead(60000), "worker never became ready");
        }
        QCOMPARE(worker->readLine(), QByteArray("ready\n"));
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
            QVERIFY2(!persons.contains(results.at(i)), qPrintable(results.at(i)));
            persons.insert(results.at(i));
            QCOMPARE(manager.contactsForPersonUri(results.at(i)), (QStringList{pair + QStringLiteral(":a"), pair + QStringLiteral(":b")}));
        }
    }
    QCOMPARE(manager.allPersons().size(), 4 * s_workerMerges);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == s_workerOption) {
        return runMergeWorker(arguments.at(2), arguments.at(3));
    }
    PersonManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_personmanager.moc"
