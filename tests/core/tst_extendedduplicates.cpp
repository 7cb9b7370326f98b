// SPDX-License-Identifier: LGPL-2.1-or-later
// The extended duplicates search over a persons model: normalised names, e-mail
// addresses and phone numbers, rated, and never a pair declared different persons.
#include <LumoPeople/duplicatesfinder.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QAbstractItemModelTester>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orvel;

namespace
{
// (row, other row, confidence) of each match, with the later or specific row first.
using Found = QList<std::tuple<int, int, int>>;

const QString s_zoeMail = QStringLiteral("zoe@example.org");

// No padding is needed for a book of five contacts, as the text order and the row order agree up
// to row 9.
QString contactUri(int row)
{
    return QStringLiteral("src:%1").arg(row);
}

QList<Match> search(PersonsModel *model, DuplicatesFinder::Mode mode, const QString &specificPerson = QString())
{
    // The job deletes itself once it has reported.
    auto *const finder = new DuplicatesFinder(model);
    // Mode and person have to be set before start(), which queues the search.
    finder->setMode(mode);
    finder->setSpecificPerson(specificPerson);
    QList<Match> results;
    QObject::connect(finder, &VJob::result, [&results, finder] {
        // Copied inside the slot, while the finder still exists.
        results = finder->results();
    });
    finder->start();
    QCoreApplication::processEvents();
    return results;
}

// Turns matches into comparable tuples. Without a specific row the second index leads, as it is
// the later one. With specific row 4, a match of rows 0 and 4 becomes (4, 0, confidence) whichever
// of its two indexes holds row 4.
Found found(const QList<Match> &matches, int specificRow = -1)
{
    Found rows;
    for (const Match &match : matches) {
        const bool firstIsSpecific = match.firstIndex.row() == specificRow;
        const int row = specificRow < 0 || !firstIsSpecific ? match.secondIndex.row() : match.firstIndex.row();
        const int other = row == match.secondIndex.row() ? match.firstIndex.row() : match.secondIndex.row();
        rows.append({row, other, int(match.confidence())});
    }
    return rows;
}
}

// Searches one fixed book of five contacts in exact and extended mode. Database and declared pairs
// belong to the process-wide PersonManager and outlive a single test, so whatever a test changes
// there has to be taken back, while source and model are new each time.
class ExtendedDuplicatesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void exactModeStaysTheDefault();
    void extendedSearchFindsWrittenDifferently();
    void specificPersonSearch();
    void pairDeclaredDistinctIsNeverProposed();

private:
    PersonsModel *book();

    QTemporaryDir m_dir;
    TestDataSource *m_source = nullptr;
    std::unique_ptr<PersonsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void ExtendedDuplicatesTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void ExtendedDuplicatesTest::init()
{
    m_source = new TestDataSource(QStringLiteral("src"));
    m_source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), m_source}});
}

void ExtendedDuplicatesTest::cleanup()
{
    m_tester.reset();
    m_model.reset();
    // A declared pair is kept in the database that the tests share and would hide matches from the
    // next one. Merged persons are not undone here; the test that merges does so itself.
    for (const auto &pair : PersonManager::instance()->distinctPairs()) {
        PersonManager::instance()->forgetDistinctPair(pair.first, pair.second);
    }
}

// Rows 0, 2 and 4 are one name written in three ways. Rows 0 and 2 also share an address that
// differs in case, and row 4 has nothing but the name. Rows 1 and 3 have the same name and a phone
// number written with and without its country prefix.
PersonsModel *ExtendedDuplicatesTest::book()
{
    const QVector<QVariantMap> contacts{
        {{AbstractContact::NameProperty, QStringLiteral("Zoë Auberlin")}, {AbstractContact::AllEmailsProperty, QStringList{s_zoeMail}}},
        {{AbstractContact::NameProperty, QStringLiteral("John Smith")}, {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("+1 555-0100")}}},
        {{AbstractContact::NameProperty, QStringLiteral("auberlin, zoe")}, {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("ZOE@example.org")}}},
        {{AbstractContact::NameProperty, QStringLiteral("John Smith")}, {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("(555) 0100")}}},
        {{AbstractContact::NameProperty, QStringLiteral("Zoe Auberlin")}},
    };
    for (int row = 0; row < contacts.size(); ++row) {
        m_source->store()->addContact(contactUri(row), contacts.at(row));
    }
    m_model = std::make_unique<PersonsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return m_model.get();
}

void ExtendedDuplicatesTest::exactModeStaysTheDefault()
{
    PersonsModel *const model = book();
    // This finder is not started and so does not delete itself, which is why it can be a
    // temporary.
    QCOMPARE(DuplicatesFinder(model).mode(), DuplicatesFinder::ExactMode);
    const QList<Match> exact = search(model, DuplicatesFinder::ExactMode);
    // Only rows 1 and 3 have names that are equal letter for letter. Their phone numbers do not
    // count in this mode, so the match stays weak.
    QCOMPARE(found(exact), (Found{{3, 1, Match::WeakConfidence}}));
    QCOMPARE(exact.first().reasons, QList<Match::MatchReason>{Match::NameMatch});
}

void ExtendedDuplicatesTest::extendedSearchFindsWrittenDifferently()
{
    const QList<Match> matches = search(book(), DuplicatesFinder::ExtendedMode);
    // A name together with an address or a phone number makes a strong match. Row 4 has just its
    // name to offer and is rated weak against both row 0 and row 2.
    QCOMPARE(found(matches), (Found{{2, 0, Match::StrongConfidence}, {3, 1, Match::StrongConfidence}, {4, 0, Match::WeakConfidence}, {4, 2, Match::WeakConfidence}}));
    // The names of rows 0 and 2 are alike only after normalising, hence SimilarNameMatch. The
    // equal names of rows 1 and 3 keep NameMatch in extended mode too.
    QCOMPARE(matches.at(0).reasons, (QList<Match::MatchReason>{Match::SimilarNameMatch, Match::EmailMatch}));
    QCOMPARE(matches.at(1).reasons, (QList<Match::MatchReason>{Match::NameMatch, Match::PhoneMatch}));
}

void ExtendedDuplicatesTest::specificPersonSearch()
{
    PersonsModel *const model = book();
    const QList<Match> matches = search(model, DuplicatesFinder::ExtendedMode, contactUri(4));
    // The strong match between rows 0 and 2 must be missing, as row 4 has no part in it.
    QCOMPARE(found(matches, 4), (Found{{4, 0, Match::WeakConfidence}, {4, 2, Match::WeakConfidence}}));
}

void ExtendedDuplicatesTest::pairDeclaredDistinctIsNeverProposed()
{
    PersonsModel *const model = book();
    // Contacts 2 and 4 form one person: declaring either different from contact 0 parts them.
    QVERIFY(!PersonManager::instance()->mergeContacts({contactUri(2), contactUri(4)}).isEmpty());
    // The pair names contact 4, while the address shared with contact 0 belongs to contact 2. It
    // has to part the whole merged person from contact 0.
    QVERIFY(PersonManager::instance()->recordDistinctPair(contactUri(4), contactUri(0)));
    const QList<Match> matches = search(model, DuplicatesFinder::ExtendedMode);
    // What remains is the match of the two John Smiths, which the declaration does not concern.
    QCOMPARE(matches.size(), 1);
    QCOMPARE(matches.first().reasons, (QList<Match::MatchReason>{Match::NameMatch, Match::PhoneMatch}));
    // Read from the model, since the merge has changed its rows and contactUri() no longer tells
    // what stands in row 0.
    const QString zoe = model->index(0, 0).data(PersonsModel::PersonUriRole).toString();
    QVERIFY(search(model, DuplicatesFinder::ExtendedMode, zoe).isEmpty());
    QVERIFY(PersonManager::instance()->forgetDistinctPair(contactUri(0), contactUri(4)));
    // Once the pair is taken back, here with its contacts in the other order, the match of the
    // merged person with contact 0 returns beside that of the John Smiths.
    QCOMPARE(search(model, DuplicatesFinder::ExtendedMode).size(), 2);
    // Dissolves the person, which would otherwise stay in the shared database, as cleanup() takes
    // back only the pairs.
    QVERIFY(PersonManager::instance()->unmergeContact(PersonManager::instance()->personUriForContact(contactUri(2))));
}

QTEST_GUILESS_MAIN(ExtendedDuplicatesTest)
#include "tst_extendedduplicates.moc"
