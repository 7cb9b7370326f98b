// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/duplicatesfinder.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace Orvel;

// Pairs of row numbers.
using RowPairs = QList<QPair<int, int>>;

namespace
{
// Compared with the whole logged text, so a change of the finder's wording has to be made here
// too.
const QString s_emptyModelWarning = QStringLiteral("finding duplicates on empty model!");

// Four digits make the text order equal to the row order: src:0010 sorts after src:0009, while
// src:10 would sort before src:9. modelOf() depends on this, and it holds up to row 9999; the
// largest book here has 300 rows.
QString contactUri(int row)
{
    return QStringLiteral("src:%1").arg(row, 4, 10, QLatin1Char('0'));
}

// What one run of a job showed: its signals in order and the results read in the result slot.
struct FinderRun {
    // A copy of signalOrder taken after start() returns and before events are processed. It stays
    // empty if the start is queued.
    QStringList signalsBeforeEventLoop;
    QStringList signalOrder;
    QList<Match> results;
};

// Runs @p finder as an application does: started, then the event loop takes over.
void run(DuplicatesFinder *finder, FinderRun &outcome)
{
    // The outcome is captured by reference, so it must outlive the processing of events below. The
    // connections end with the finder.
    QObject::connect(finder, &VJob::finished, [&outcome] {
        outcome.signalOrder.append(QStringLiteral("finished"));
    });
    QObject::connect(finder, &VJob::result, [&outcome, finder] {
        outcome.signalOrder.append(QStringLiteral("result"));
        // The results have to be copied here, as the job deletes itself once it has reported.
        outcome.results = finder->results();
    });
    finder->start();
    outcome.signalsBeforeEventLoop = outcome.signalOrder;
    // Delivers the queued start. The tests look at the outcome right afterwards, so the search has
    // to be complete by then.
    QCoreApplication::processEvents();
}

// The whole-model search comparing every pair, each later row with all rows before it.
QList<Match> allPairs(const PersonsModel &model)
{
    // Serves as the plain reference for the finder's faster search, so its order matters too: by
    // later row, then by earlier row, which gives (1,0), (2,0), (2,1) for three equal names.
    QList<Match> results;
    AbstractContact::List seen;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        const auto contact = index.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
        for (int earlier = 0; earlier < seen.size(); ++earlier) {
            // The later contact must be the first argument, because converting equality is not
            // symmetric. With 1 in row 0 and " 1" in row 1 there is no match, but a 1.0 in row 3
            // does match the " 1".
            const QList<Match::MatchReason> reasons = Match::matchAt(contact, seen.at(earlier));
            if (!reasons.isEmpty()) {
                results.append(Match(reasons, index, model.index(earlier, 0)));
            }
        }
        // Added after the inner loop, so a contact is not compared with itself.
        seen.append(contact);
    }
    return results;
}

// Row pairs of matches, (later or specific row, other row), for readable failures.
RowPairs rowPairs(const QList<Match> &matches)
{
    RowPairs pairs;
    for (const Match &match : matches) {
        // Matches of the finder hold the smaller row in firstIndex, so the second index is put
        // first to give pairs such as (2,0).
        pairs.append({match.secondIndex.row(), match.firstIndex.row()});
    }
    return pairs;
}

// The name values of generated books: texts equal, differing in case or by a trailing
// blank, empty and null texts, missing names, and values of other types that QVariant
// equality converts, some of them only in one direction.
QVariant generatedName(QRandomGenerator &random)
{
    static const QVariantList names{
        QStringLiteral("Ann Lee"), QStringLiteral("ann lee"), QStringLiteral("Ann Lee "), QStringLiteral("Bob"),
        QStringLiteral("Bob "), QStringLiteral("BOB"), QStringLiteral(""), QString(), QVariant(),
        QVariant(1), QStringLiteral("1"), QStringLiteral(" 1"), QVariant(1.0), QStringLiteral("1.0"),
        QVariant(true), QStringLiteral("true"), QByteArray("Bob"), QStringList{QStringLiteral("Bob")},
        QVariant(QChar(QLatin1Char('x'))), QStringLiteral("x"), QUrl(QStringLiteral("Bob")), QVariant(QStringList()),
    };
    // Mostly distinct or equal texts, as in a real book, with every odd value now and then.
    const int pick = random.bounded(10);
    // Four picks in ten give one of 40 plain names, which repeat within books of 175 rows and
    // more. The other six draw from the 22 values above.
    if (pick < 4) {
        return QStringLiteral("Person %1").arg(random.bounded(40));
    }
    return names.at(random.bounded(names.size()));
}
}

// Runs whole-model and single-person searches over a PersonsModel whose contacts come from one
// TestDataSource. The database and plugin manager are process-wide and set up once, while source,
// model and model tester are new for each test. A test fills the model through modelOf(), hands a
// finder to run() and compares the matches as row pairs.
class DuplicatesFinderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wholeModelSearch_data();
    void wholeModelSearch();
    void bucketedSearchEqualsComparingEveryPair_data();
    void bucketedSearchEqualsComparingEveryPair();
    void startIsQueuedAndEveryRunReportsOnce();
    void emptyModelIsReportedAndFindsNothing();
    void specificPersonIsMatchedAgainstTheOthers();
    void specificPersonMissingFromTheModelFindsNothing();
    void matchesFollowTheirRows();

private:
    // A model of one lone contact per entry, in that row order; an invalid name leaves the name out.
    PersonsModel *modelOf(const QVariantList &names);

    // Holds the database of the process-wide PersonManager and therefore lasts for the whole run,
    // not for one test.
    QTemporaryDir m_dir;
    TestDataSource *m_source = nullptr;
    std::unique_ptr<PersonsModel> m_model;
    // Declared after the model it watches, so it is destroyed first.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void DuplicatesFinderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // This call names the database file, so it has to come before other code asks for the
    // instance.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void DuplicatesFinderTest::init()
{
    m_source = new TestDataSource(QStringLiteral("src"));
    // Ends the source's initial fetch before a model exists, so that a new model finds its
    // contacts at once.
    m_source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), m_source}});
}

void DuplicatesFinderTest::cleanup()
{
    // The tester watches the model and has to go before it.
    m_tester.reset();
    m_model.reset();
}

// The contacts are stored before the model is created, so the model starts out complete. The
// returned pointer stays owned by m_model and is valid until cleanup() or the next call.
PersonsModel *DuplicatesFinderTest::modelOf(const QVariantList &names)
{
    for (int row = 0; row < names.size(); ++row) {
        QVariantMap properties;
        // A null QString is still a valid QVariant and is stored as an empty name. Only QVariant()
        // leaves the property out, and the test of empty against missing names rests on that
        // difference.
        if (names.at(row).isValid()) {
            properties.insert(AbstractContact::NameProperty, names.at(row));
        }
        m_source->store()->addContact(contactUri(row), properties);
    }
    m_model = std::make_unique<PersonsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int row = 0; row < names.size(); ++row) {
        // The expected pairs are row numbers, so they mean nothing if rows and names part.
        // qFatal() is used because QVERIFY returns without a value and cannot stand in a function
        // that returns a pointer.
        if (m_model->index(row, 0).data(PersonsModel::PersonUriRole).toString() != contactUri(row)) {
            qFatal("the model does not list the contacts in URI order");
        }
    }
    return m_model.get();
}

void DuplicatesFinderTest::wholeModelSearch_data()
{
    QTest::addColumn<QVariantList>("names");
    QTest::addColumn<RowPairs>("pairs");

    const QString ann = QStringLiteral("Ann");
    QTest::newRow("three equal names") << QVariantList{ann, ann, ann} << RowPairs{{1, 0}, {2, 0}, {2, 1}};
    // Exact mode compares names as they are written, without folding case or trimming blanks.
    QTest::newRow("case and trailing blanks differ")
        << QVariantList{ann, QStringLiteral("ann"), QStringLiteral("Ann ")} << RowPairs();
    // Bo stands in rows 0, 2 and 4 and Ann in rows 1 and 3. Listing the matches name by name would
    // put (3,1) last; the expected order puts it before (4,0).
    QTest::newRow("later row, then earlier row")
        << QVariantList{QStringLiteral("Bo"), ann, QStringLiteral("Bo"), ann, QStringLiteral("Bo")}
        << RowPairs{{2, 0}, {3, 1}, {4, 0}, {4, 2}};
    // Rows 0 and 2 hold an empty and a null text, which are equal to each other. Rows 1 and 3 have
    // no name at all and match nothing, not even one another.
    QTest::newRow("empty names match, missing ones never")
        << QVariantList{QStringLiteral(""), QVariant(), QString(), QVariant()} << RowPairs{{2, 0}};
    // The later row's name is the first of the rule: " 1" does not take 1 as equal, 1 takes " 1".
    QTest::newRow("conversions follow the later row")
        << QVariantList{QVariant(1), QStringLiteral(" 1"), QStringLiteral("1"), QVariant(1.0)}
        << RowPairs{{2, 0}, {3, 0}, {3, 1}, {3, 2}};
}

void DuplicatesFinderTest::wholeModelSearch()
{
    QFETCH(QVariantList, names);
    QFETCH(RowPairs, pairs);

    PersonsModel *const model = modelOf(names);
    FinderRun outcome;
    // The finder is not deleted here, as the job does that itself after reporting.
    run(new DuplicatesFinder(model), outcome);

    QCOMPARE(rowPairs(outcome.results), pairs);
    for (const Match &match : qAsConst(outcome.results)) {
        // The contacts carry nothing but a name, so no other reason may turn up.
        QCOMPARE(match.reasons, QList<Match::MatchReason>{Match::NameMatch});
        QVERIFY(match.firstIndex < match.secondIndex);
    }
}

void DuplicatesFinderTest::bucketedSearchEqualsComparingEveryPair_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("size");

    // Fixed seeds make a failure repeatable. The sizes run from 175 rows for seed 1 to 300 for
    // seed 6.
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        QTest::addRow("seed %u", seed) << seed << int(150 + seed * 25);
    }
}

void DuplicatesFinderTest::bucketedSearchEqualsComparingEveryPair()
{
    QFETCH(quint32, seed);
    QFETCH(int, size);

    QRandomGenerator random(seed);
    QVariantList names;
    for (int row = 0; row < size; ++row) {
        names.append(generatedName(random));
    }
    PersonsModel *const model = modelOf(names);
    FinderRun outcome;
    run(new DuplicatesFinder(model), outcome);

    const QList<Match> expected = allPairs(*model);
    // The generated book must hold matches of every kind for the comparison to mean anything.
    QVERIFY(expected.size() > size);
    // Row pairs are compared first because they print readably on failure. The next check compares
    // the matches themselves.
    QCOMPARE(rowPairs(outcome.results), rowPairs(expected));
    QVERIFY(outcome.results == expected);
}

void DuplicatesFinderTest::startIsQueuedAndEveryRunReportsOnce()
{
    const QString ann = QStringLiteral("Ann");
    PersonsModel *const model = modelOf({ann, ann});
    auto *const finder = new DuplicatesFinder(model);
    FinderRun outcome;
    run(finder, outcome);

    // start() must not report by itself, so that a caller can still connect to the job after
    // starting it.
    QCOMPARE(outcome.signalsBeforeEventLoop, QStringList());
    QCOMPARE(outcome.signalOrder, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
    QCOMPARE(outcome.results.size(), 1);
}

void DuplicatesFinderTest::emptyModelIsReportedAndFindsNothing()
{
    PersonsModel *const model = modelOf({});
    // Created after the model, so that it holds just the messages of the search.
    const TestMessageLog log;
    FinderRun outcome;
    run(new DuplicatesFinder(model), outcome);

    // The list comparison demands this one warning and no other. The job still has to finish and
    // report as usual.
    QCOMPARE(log.warnings(), QStringList{s_emptyModelWarning});
    QCOMPARE(outcome.signalOrder, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
    QVERIFY(outcome.results.isEmpty());
}

// Row 2 is the specific person. The equal names in rows 0 and 3 are found on both sides of it,
// whereas row 2 itself and the pair (3,0), which leaves the person out, must not appear.
void DuplicatesFinderTest::specificPersonIsMatchedAgainstTheOthers()
{
    const QString ann = QStringLiteral("Ann");
    PersonsModel *const model = modelOf({ann, QStringLiteral("Bo"), ann, ann, QVariant()});
    auto *const finder = new DuplicatesFinder(model);
    // Has to be set before the job is started.
    finder->setSpecificPerson(contactUri(2));
    const TestMessageLog log;
    FinderRun outcome;
    run(finder, outcome);

    const QPersistentModelIndex person(model->index(2, 0));
    // The specific person is the first argument of both matches, and the others follow in row
    // order.
    const QList<Match> expected{Match({Match::NameMatch}, person, model->index(0, 0)), Match({Match::NameMatch}, person, model->index(3, 0))};
    QVERIFY(outcome.results == expected);
    QCOMPARE(outcome.signalOrder, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
    QVERIFY(log.warnings().isEmpty());
}

void DuplicatesFinderTest::specificPersonMissingFromTheModelFindsNothing()
{
    const QString ann = QStringLiteral("Ann");
    PersonsModel *const model = modelOf({ann, ann});
    auto *const finder = new DuplicatesFinder(model);
    finder->setSpecificPerson(QStringLiteral("orvel://99"));
    const TestMessageLog log;
    FinderRun outcome;
    run(finder, outcome);

    QVERIFY(outcome.results.isEmpty());
    QCOMPARE(outcome.signalOrder, (QStringList{QStringLiteral("finished"), QStringLiteral("result")}));
    QCOMPARE(log.warnings().size(), 1);
    // The quotes are part of the check: QDebug puts them around a QString that is streamed into
    // it.
    QVERIFY(log.warnings().constFirst().contains(QStringLiteral("\"orvel://99\"")));
    // The model does hold contacts, so a missing person must not be reported as an empty model.
    QVERIFY(!log.warnings().contains(s_emptyModelWarning));
}

// Matches keep persistent indexes, so they stay right when rows move. Removing rows 0 and 2 shifts
// the two Anns from rows 1 and 3 to rows 0 and 1, and the same match then reads (1,0) instead of
// (3,1).
void DuplicatesFinderTest::matchesFollowTheirRows()
{
    const QString ann = QStringLiteral("Ann");
    PersonsModel *const model = modelOf({QStringLiteral("Bo"), ann, QStringLiteral("Cy"), ann});
    FinderRun outcome;
    run(new DuplicatesFinder(model), outcome);
    QCOMPARE(rowPairs(outcome.results), (RowPairs{{3, 1}}));

    QVERIFY(m_source->store()->removeContact(contactUri(0)));
    QVERIFY(m_source->store()->removeContact(contactUri(2)));
    const Match &match = outcome.results.constFirst();
    QCOMPARE(rowPairs(outcome.results), (RowPairs{{1, 0}}));
    // contactUri() takes the row at which the contact was created, not the one it has now, so 1
    // and 3 are still right after the removal.
    QCOMPARE(match.firstIndex.data(PersonsModel::PersonUriRole).toString(), contactUri(1));
    QCOMPARE(match.secondIndex.data(PersonsModel::PersonUriRole).toString(), contactUri(3));
}

QTEST_GUILESS_MAIN(DuplicatesFinderTest)

#include "tst_duplicatesfinder.moc"
