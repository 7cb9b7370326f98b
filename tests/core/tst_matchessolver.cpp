// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/matchessolver.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"
#include "storedpersons.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace Orvel;

// Pairs of row numbers.
using RowPairs = QList<QPair<int, int>>;

namespace
{
// Checks how MatchesSolver turns a list of matches into merges, both in the person database and in
// a PersonsModel that stays open meanwhile. A test fills the store of a new data source, opens a
// model on it, builds its matches from model rows and passes them to solve(), which runs the job
// through the event loop; then the stored persons, signals or warnings are compared. The model has
// to exist before matchOf() and solve(), as both read m_model. The PersonManager singleton and its
// database file outlive the single test, so init() first dissolves what an earlier one stored.
const QString s_mergeFailedWarning = QStringLiteral("error: failing to merge contacts: ");

QString contactUri(int row)
{
    return QStringLiteral("src:%1").arg(row);
}

// The stored persons in the order they were made, each as its contact URIs, sorted.
QList<QStringList> storedPersons()
{
    const QMultiHash<QString, QString> persons = PersonManager::instance()->allPersons();
    std::map<qlonglong, QStringList> byNumber;
    for (auto it = persons.constBegin(); it != persons.constEnd(); ++it) {
        byNumber[it.key().mid(QStringLiteral("orvel://").size()).toLongLong()].append(it.value());
    }
    QList<QStringList> result;
    for (auto &person : byNumber) {
        // The contacts of one person come out of the hash in no fixed order either.
        person.second.sort();
        result.append(person.second);
    }
    return result;
}
}

class MatchesSolverTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls initTestCase() once, then init() and cleanup() around every test function and
    // around each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    void linkedPersonsAreMergedOnce_data();
    void linkedPersonsAreMergedOnce();
    void firstNamedPersonSurvives_data();
    void firstNamedPersonSurvives();
    void startIsQueuedAndReportsOnce();
    void refusedMergeIsLoggedAndTheOthersGoOn();
    void rowsThatLeftTheModelNameNoPerson();

private:
    // A model of lone contacts src:0 .. src:<count - 1>, in that row order.
    void useContacts(int count);
    Match matchOf(int row, int otherRow) const;
    // Starts a solver and lets the event loop run it; the signals it emitted before the loop.
    QStringList solve(const QList<Match> &matches, QStringList *signalOrder = nullptr);

    QTemporaryDir m_dir;
    // Replaced by init() for each test and handed to PersonPluginManager; this class never deletes
    // it.
    TestDataSource *m_source = nullptr;
    std::unique_ptr<PersonsModel> m_model;
    // Watches *m_model through a plain pointer. It is declared after the model so that it is
    // destroyed first.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void MatchesSolverTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The path is given here once. Later calls of instance() without an argument rely on it, and
    // one test opens the same file on its own.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Keeps installed data sources out, so that the rows of a model come from the test source
    // alone.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void MatchesSolverTest::init()
{
    QVERIFY(dissolveStoredPersons());
    m_source = new TestDataSource(QStringLiteral("src"));
    // The initial fetch is over before a model is made, which lets useContacts() check the rows
    // right after constructing one, without running the event loop.
    m_source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), m_source}});
}

void MatchesSolverTest::cleanup()
{
    m_tester.reset();
    m_model.reset();
}

void MatchesSolverTest::useContacts(int count)
{
    for (int row = 0; row < count; ++row) {
        m_source->store()->addContact(contactUri(row), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    }
    m_model = std::make_unique<PersonsModel>();
    // In Fatal mode an inconsistent signal or index of the model aborts the run at once, also
    // while the solver is merging.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int row = 0; row < count; ++row) {
        // Matches are written as row numbers and results as contact URIs, so row n must really
        // show src:n.
        QCOMPARE(m_model->index(row, 0).data(PersonsModel::PersonUriRole).toString(), contactUri(row));
    }
}

Match MatchesSolverTest::matchOf(int row, int otherRow) const
{
    return Match({Match::NameMatch}, m_model->index(row, 0), m_model->index(otherRow, 0));
}

QStringList MatchesSolverTest::solve(const QList<Match> &matches, QStringList *signalOrder)
{
    QStringList order;
    auto *const solver = new MatchesSolver(matches, m_model.get());
    // The lambdas write into a local list, so both signals have to arrive before this function
    // returns.
    connect(solver, &VJob::finished, [&order] {
        order.append(QStringLiteral("finished"));
    });
    connect(solver, &VJob::result, [&order] {
        order.append(QStringLiteral("result"));
    });
    solver->start();
    // Copied between start() and the event loop: an entry in it would mean that start() did the
    // work directly.
    const QStringList beforeLoop = order;
    QCoreApplication::processEvents();
    if (signalOrder) {
        *signalOrder = order;
    }
    return beforeLoop;
}

void MatchesSolverTest::linkedPersonsAreMergedOnce_data()
{
    QTest::addColumn<RowPairs>("matches");
    QTest::addColumn<QList<QStringList>>("persons");

    const QString p0 = contactUri(0), p1 = contactUri(1), p2 = contactUri(2), p3 = contactUri(3), p4 = contactUri(4), p5 = contactUri(5);
    QTest::newRow("no matches") << RowPairs() << QList<QStringList>();
    QTest::newRow("two separate pairs") << RowPairs{{0, 1}, {2, 3}} << QList<QStringList>{{p0, p1}, {p2, p3}};
    // Contacts 0 and 1 are never matched with each other; they end up in one person through 2.
    QTest::newRow("two matches of one second person") << RowPairs{{0, 2}, {1, 2}} << QList<QStringList>{{p0, p1, p2}};
    QTest::newRow("a chain") << RowPairs{{0, 1}, {1, 2}} << QList<QStringList>{{p0, p1, p2}};
    QTest::newRow("two matches of one first person") << RowPairs{{0, 1}, {0, 2}} << QList<QStringList>{{p0, p1, p2}};
    // After two matches the groups are 0-1 and 2-3; the match of 1 and 3 makes them one group of
    // four, to be merged in a single step.
    QTest::newRow("a later match joins two groups")
        << RowPairs{{0, 1}, {2, 3}, {1, 3}} << QList<QStringList>{{p0, p1, p2, p3}};
    QTest::newRow("a later match joins two of three groups")
        << RowPairs{{0, 1}, {2, 3}, {4, 5}, {3, 4}} << QList<QStringList>{{p0, p1}, {p2, p3, p4, p5}};
    // The match of 1 and 5 pulls 0-1 into the group begun by 4-5, whose first match leads the
    // list. That group is merged before 2-3 and gets the lower person number, by which
    // storedPersons() sorts.
    QTest::newRow("groups in the order of their first match")
        << RowPairs{{4, 5}, {0, 1}, {1, 5}, {2, 3}} << QList<QStringList>{{p0, p1, p4, p5}, {p2, p3}};
    // The second match names the same pair the other way round and must not lead to a second
    // merge.
    QTest::newRow("the same match twice") << RowPairs{{0, 1}, {1, 0}} << QList<QStringList>{{p0, p1}};
}

void MatchesSolverTest::linkedPersonsAreMergedOnce()
{
    QFETCH(RowPairs, matches);
    QFETCH(QList<QStringList>, persons);

    // Six contacts cover row 5, the highest one the data rows use.
    useContacts(6);
    QList<Match> accepted;
    for (const auto &rows : qAsConst(matches)) {
        accepted.append(matchOf(rows.first, rows.second));
    }
    const TestMessageLog log;
    QSignalSpy merged(PersonManager::instance(), &PersonManager::contactAddedToPerson);
    solve(accepted);

    QCOMPARE(storedPersons(), persons);
    QVERIFY(log.warnings().isEmpty());
    // One merge per group: every contact was announced once, under its final person.
    int contacts = 0;
    for (const QStringList &person : qAsConst(persons)) {
        contacts += person.size();
    }
    QCOMPARE(merged.count(), contacts);
    // The open model shows the merged persons.
    QCOMPARE(m_model->rowCount(), 6 - contacts + persons.size());
}

void MatchesSolverTest::firstNamedPersonSurvives_data()
{
    QTest::addColumn<bool>("loneContactFirst");

    QTest::newRow("first match of person 2 and a lone contact") << true;
    QTest::newRow("first match of persons 1 and 2") << false;
}

void MatchesSolverTest::firstNamedPersonSurvives()
{
    QFETCH(bool, loneContactFirst);

    for (const QString &uri : {QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d"), QStringLiteral("src:e")}) {
        m_source->store()->addContact(uri, {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    }
    // The literal numbers 1 and 2 rely on init() having emptied the database.
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("src:c"), QStringLiteral("src:d")}), QStringLiteral("orvel://2"));
    // Opened after the two merges, the model starts with three rows: two persons and the lone
    // contact.
    m_model = std::make_unique<PersonsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex person1 = m_model->indexForPersonUri(QStringLiteral("orvel://1"));
    const QModelIndex person2 = m_model->indexForPersonUri(QStringLiteral("orvel://2"));
    const QModelIndex lone = m_model->indexForPersonUri(QStringLiteral("src:e"));
    // Person 2 sits above the lone contact, so a match of the two names person 2 first.
    QVERIFY(person2.row() < lone.row());

    const Match person2AndLone({Match::NameMatch}, person2, lone);
    const Match persons1And2({Match::NameMatch}, person1, person2);
    const QList<Match> accepted = loneContactFirst ? QList<Match>{person2AndLone, persons1And2} : QList<Match>{persons1And2, person2AndLone};
    // The stored persons come in no fixed order; the first-named one is the upper row of the first match.
    const QString survivor = accepted.constFirst().firstIndex.data(PersonsModel::PersonUriRole).toString();
    // Only here is the row order known beforehand, from the check above. With persons 1 and 2
    // matched first, either of them may be the survivor.
    if (loneContactFirst) {
        QCOMPARE(survivor, QStringLiteral("orvel://2"));
    }
    solve(accepted);

    const QMultiHash<QString, QString> stored = PersonManager::instance()->allPersons();
    QCOMPARE(stored.uniqueKeys(), QStringList{survivor});
    // All five contacts are stored under the one key that is left.
    QCOMPARE(stored.size(), 5);
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->index(0, 0).data(PersonsModel::PersonUriRole).toString(), survivor);
}

void MatchesSolverTest::startIsQueuedAndReportsOnce()
{
    useContacts(2);
    QStringList order;
    const QStringList beforeLoop = solve({matchOf(0, 1)}, &order);
    QCOMPARE(beforeLoop, QStringList());
    QCOMPARE(order, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
    QCOMPARE(storedPersons().size(), 1);

    // An empty list of matches still has to finish the job and report its result, or a caller
    // waiting for it would hang.
    solve({}, &order);
    QCOMPARE(order, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
}

void MatchesSolverTest::refusedMergeIsLoggedAndTheOthersGoOn()
{
    useContacts(4);
    // Another application stores src:1 in a person of its own; this model has not heard of it.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("otherApplication"));
        db.setDatabaseName(m_dir.filePath(QStringLiteral("persondb")));
        QVERIFY(db.open());
        QSqlQuery insert(db);
        // Written straight into the table, past the PersonManager of this process. The model goes
        // on showing src:1 as a lone contact, so the match with src:0 can still be made.
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO persons VALUES ('src:1', 50)")));
    }
    // The connection may be removed only after the database and query objects using it are gone,
    // hence the block around them.
    QSqlDatabase::removeDatabase(QStringLiteral("otherApplication"));

    const TestMessageLog log;
    QStringList order;
    solve({matchOf(0, 1), matchOf(2, 3)}, &order);

    QCOMPARE(log.warnings().size(), 1);
    const QString warning = log.warnings().constFirst();
    QVERIFY2(warning.startsWith(s_mergeFailedWarning), qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral("\"src:0\"")) && warning.contains(QStringLiteral("\"src:1\"")), qPrintable(warning));
    // Person 50 of the other application, then the one merge that went through.
    QCOMPARE(storedPersons(), (QList<QStringList>{{contactUri(1)}, {contactUri(2), contactUri(3)}}));
    // A refused merge changes nothing in how the job reports its end.
    QCOMPARE(order, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
}

void MatchesSolverTest::rowsThatLeftTheModelNameNoPerson()
{
    useContacts(5);
    // The links run 0-1-4-3-2, so with row 4 present all five contacts would be one person.
    const QList<Match> accepted{matchOf(0, 1), matchOf(1, 4), matchOf(2, 3), matchOf(3, 4)};
    QVERIFY(m_source->store()->removeContact(contactUri(4)));
    // The match follows the model: once its row is removed, the index it holds is invalid instead
    // of pointing at another contact.
    QVERIFY(!accepted.at(1).secondIndex.isValid());

    const TestMessageLog log;
    solve(accepted);

    // Without row 4 nothing links the two pairs; no empty URI reached the database.
    QCOMPARE(storedPersons(), (QList<QStringList>{{contactUri(0), contactUri(1)}, {contactUri(2), contactUri(3)}}));
    QVERIFY(log.warnings().isEmpty());
}

QTEST_GUILESS_MAIN(MatchesSolverTest)

#include "tst_matchessolver.moc"
