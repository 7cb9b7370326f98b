// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/personsmodel.h>

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "personsmodel_p.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"
#include "testmodelevents.h"
#include "storedpersons.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace Orvel;

// The contacts of the test sources carry their URI as name, so layouts name contacts by URI.
static QVariantMap propertiesOf(const QString &uri, const QVariantMap &more = QVariantMap())
{
    QVariantMap properties = more;
    // The name goes in last, so it replaces a NameProperty that the caller passes in more.
    properties.insert(AbstractContact::NameProperty, uri);
    return properties;
}

// Finishes its fetch in another thread the moment a model connects to its report, as a
// source fed from a worker thread can between the model's look at the fetch state and its
// connection.
class FinishingOnConnectMonitor : public AllContactsMonitor
{
protected:
    // Qt calls this in the connecting thread as part of the connect call, so what happens here is
    // over before the model's connect returns.
    void connectNotify(const QMetaMethod &signal) override
    {
        // Other signals of the monitor are connected too; without this filter each of them would
        // start a report of its own.
        if (signal == QMetaMethod::fromSignal(&AllContactsMonitor::initialFetchComplete)) {
            // The join holds up the connecting thread until the report has been emitted. The
            // emitting thread is not the one the model lives in, so an automatic connection queues
            // the signal and the model receives it once events are processed.
            std::thread([this] {
                emitInitialFetchComplete(true);
            }).join();
        }
    }
};

// Differs from a plain source only in the monitor it hands out: its fetch is still open when the
// model first sees it and finished when the connection stands.
class FinishingOnConnectSource : public BasePersonsDataSource
{
public:
    QString dataSourceId() const override
    {
        return QStringLiteral("raced");
    }

protected:
    AllContactsMonitor *createAllContactsMonitor() override
    {
        return new FinishingOnConnectMonitor;
    }
};

// A model watched by the tester and by event recorders from its first moment on.
struct WatchedModel {
    // The members are complete before this body runs, so rows that the model loads in its own
    // constructor do not show up in insertions. They are seen through layout() or rowCount().
    WatchedModel()
    {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex &parent, int first, int last) {
            // The parent is read while the signal is being delivered, so it is named as it stands
            // at that moment. Top-level rows have an invalid parent and are noted as root.
            const QString where = parent.isValid() ? parent.data(PersonsModel::PersonUriRole).toString() : QStringLiteral("root");
            insertions.append(QStringLiteral("%1 %2-%3").arg(where).arg(first).arg(last));
        });
    }

    // Declared first because the tester and the recorder take its address when they are
    // initialized. Members are destroyed in reverse order, so both are gone before the model is.
    PersonsModel model;
    // Checks the model's consistency on each of its signals. In Fatal mode a violation aborts the
    // whole run instead of failing one test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    TestModelEvents events{&model};
    /** Every insertion, as "<person URI of the parent, or root> <first>-<last>". */
    QStringList insertions;

    // One string per person row in row order, as "P[c1,c2]" with the person URI and the names of
    // its contacts. The sources here mostly name contacts by URI, so both parts then read as URIs.
    QStringList layout() const
    {
        return TestModelEvents::layout(&model);
    }
};

// Qt Test runs initTestCase() once and init() before each test function and each of its data rows.
// The tests share one person manager and one set of registered sources, so init() has to bring
// both back to a known state.
class PersonsModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void loadsStoredPersonsThenLoneContacts();
    void initialFetchReports_data();
    void initialFetchReports();
    void sourceFinishingWhileTheModelConnectsReportsOnce();
    void contactsListedAtTheEndOfTheFetchAreShown();
    void sourceUnderTwoIdentifiersIsFollowedOnce();
    void databaseChangesReshapeRows_data();
    void databaseChangesReshapeRows();
    void sourceChangesReachTheirRows_data();
    void sourceChangesReachTheirRows();
    void removedContactReturnsToItsStoredPerson();
    void personRowNamesFollowTheirContacts();
    void contactsHeldBeforeTheModelAreRowsAtOnce_data();
    void contactsHeldBeforeTheModelAreRowsAtOnce();
    void addedContactIsARowAtOnce_data();
    void addedContactIsARowAtOnce();
    void burstOfAdditionsArrivesInFewInsertions_data();
    void burstOfAdditionsArrivesInFewInsertions();
    void additionsPastTheFirstFewOfAPassArriveTogether_data();
    void additionsPastTheFirstFewOfAPassArriveTogether();
    void contactsListedAtTheEndOfTheFetchArriveTogether();
    void longListingArrivesInNameOrderAfterSomePasses();
    void changeDuringALongListingComesAfterIt_data();
    void changeDuringALongListingComesAfterIt();
    void contactRowsKeepTheirIndexesWhenRowsAboveGo();
    void removingRowsKeepsLookupsAndPersistentIndexes();
    void sameContactInTwoSourcesShowsTheLaterOne();
    void roles_data();
    void roles();
    void roleNamesLeaveGroupsUnnamed();
    void avatarUriEncodesThePersonUri();
    void indexShape();
    void metaObjectInterface();

private:
    TestContactStore *useSources(const QStringList &ids);
    void addContacts(const QStringList &uris);
    /**
     * A fetching source holding src:a, merged with the first contact that
     * listLongerThanAPass() lists into orvel://1; the next two listed are orvel://2.
     */
    TestContactStore *useSourceBeforeAListing();
    /** Ends the fetch of @p store with a listing longer than one pass takes in, named in the reverse order of their URIs. */
    static void listLongerThanAPass(TestContactStore *store);

    // Holds the person database for the whole run; the directory is removed with this object,
    // after the last test.
    QTemporaryDir m_dir;
    // The sources made by useSources() and useSourceBeforeAListing(), by identifier. Tests that
    // register a source directly do not enter it here, so they work through their own pointer and
    // must not call addContacts().
    QHash<QString, TestDataSource *> m_sources;
};

// Sets up what has to exist before any test touches persons or sources: test locations for
// standard paths, a database of its own, and no sources besides those the tests register.
void PersonsModelTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The database path is built from this directory, so a directory that could not be created has
    // to stop the run here.
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // The layouts and report counts expected below hold only while the test's own sources are the
    // only ones; one more source could add rows or keep the model from being initialized.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void PersonsModelTest::init()
{
    QVERIFY(dissolveStoredPersons());
    // The default for tests that do not register sources themselves: one source "src", empty and
    // with its fetch finished.
    useSources({QStringLiteral("src")});
}

// Replaces every registered source by fresh, fetched sources with the given identifiers;
// the store of the first one.
TestContactStore *PersonsModelTest::useSources(const QStringList &ids)
{
    // The pointers of the previous test are dropped before the registered sources are replaced, so
    // no lookup can reach an old source.
    m_sources.clear();
    QHash<QString, BasePersonsDataSource *> sources;
    for (const QString &id : ids) {
        auto *const source = new TestDataSource(id);
        // Finished before any contact exists, so contacts that a test adds afterwards count as
        // additions and not as part of the initial fetch.
        source->store()->finishInitialFetch(true);
        m_sources.insert(id, source);
        sources.insert(id, source);
    }
    PersonPluginManager::setDataSourcePlugins(sources);
    // ids must not be empty, since first() needs an element. The store returned belongs to the
    // first identifier given, whatever order the hash has.
    return m_sources.value(ids.first())->store();
}

void PersonsModelTest::addContacts(const QStringList &uris)
{
    for (const QString &uri : uris) {
        // Goes through the source registered as "src", so it needs useSources() or
        // useSourceBeforeAListing() to have put one under that identifier. Contacts are added one
        // by one in the order of the list.
        m_sources.value(QStringLiteral("src"))->store()->addContact(uri, propertiesOf(uri));
    }
}

void PersonsModelTest::loadsStoredPersonsThenLoneContacts()
{
    // Delivered in reverse order, while the layout expected below runs src:a, src:c and then
    // src:b, src:d. A model that kept the order of arrival on loading would fail here.
    addContacts({QStringLiteral("src:d"), QStringLiteral("src:c"), QStringLiteral("src:b"), QStringLiteral("src:a")});
    QCOMPARE(mergeContacts({QStringLiteral("src:c"), QStringLiteral("src:a")}), QStringLiteral("orvel://1"));
    // A stored person none of whose contacts is delivered gets no row.
    QCOMPARE(mergeContacts({QStringLiteral("src:y"), QStringLiteral("src:z")}), QStringLiteral("orvel://2"));

    // Built after the contacts and merges, so the rows come from what the model loads in its
    // constructor; the layout is read without running the event loop.
    WatchedModel watched;
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("orvel://1[src:a,src:c]"), QStringLiteral("src:b[src:b]"), QStringLiteral("src:d[src:d]")}));
    QVERIFY(!watched.model.indexForPersonUri(QStringLiteral("orvel://2")).isValid());

    // Its contacts still belong to it when they arrive, each shown as it comes.
    addContacts({QStringLiteral("src:z"), QStringLiteral("src:y")});
    QCOMPARE(watched.events.take(),
             (QStringList{QStringLiteral("+row orvel://2"), QStringLiteral("+child orvel://2 src:y"), QStringLiteral("changed orvel://2")}));
    // After loading, arrival decides the order: src:z stays before src:y, and the new person goes
    // to the end of the rows.
    QCOMPARE(watched.layout().last(), QStringLiteral("orvel://2[src:z,src:y]"));
}

// Each data row gives the state of the sources at the moment the model is built. The expected
// layout is the same for a fetched and a fetching source, since contacts already held are shown
// either way.
void PersonsModelTest::contactsHeldBeforeTheModelAreRowsAtOnce_data()
{
    QTest::addColumn<QStringList>("fetches");
    QTest::addColumn<QStringList>("layout");

    // fetches: per source "done" or "pending" when the model is built. Source i holds
    // src<i>:a and src<i>:b; orvel://1 holds src0:b and, where there is a second source, src1:a.
    QTest::newRow("a fetched source") << QStringList{QStringLiteral("done")}
                                      << QStringList{QStringLiteral("orvel://1[src0:b]"), QStringLiteral("src0:a[src0:a]")};
    QTest::newRow("a source still fetching") << QStringList{QStringLiteral("pending")}
                                             << QStringList{QStringLiteral("orvel://1[src0:b]"), QStringLiteral("src0:a[src0:a]")};
    // The sources hold src0:a, src0:b, src1:a and src1:b. The stored person takes src0:b and
    // src1:a, one from each source, which leaves src0:a and src1:b as lone rows after it.
    QTest::newRow("a stored person over two sources")
        << QStringList{QStringLiteral("done"), QStringLiteral("pending")}
        << QStringList{QStringLiteral("orvel://1[src0:b,src1:a]"), QStringLiteral("src0:a[src0:a]"), QStringLiteral("src1:b[src1:b]")};
}

// Fills the sources before the model exists and reads the rows straight after construction, which
// proves that neither the end of the fetch nor the event loop is needed to see them.
void PersonsModelTest::contactsHeldBeforeTheModelAreRowsAtOnce()
{
    QFETCH(QStringList, fetches);
    QFETCH(QStringList, layout);

    QHash<QString, BasePersonsDataSource *> sources;
    for (int i = 0; i < fetches.size(); ++i) {
        auto *const source = new TestDataSource(QStringLiteral("src%1").arg(i));
        for (const QString &uri : {QStringLiteral("src%1:a").arg(i), QStringLiteral("src%1:b").arg(i)}) {
            // Put in without an announcement, so the model can find these contacts only by asking
            // the source what it holds.
            source->store()->insertContactQuietly(uri, propertiesOf(uri));
        }
        if (fetches.at(i) == QLatin1String("done")) {
            source->store()->finishInitialFetch(true);
        }
        sources.insert(source->dataSourceId(), source);
    }
    PersonPluginManager::setDataSourcePlugins(sources);
    // Where there is only one source, src1:a belongs to the person without being delivered, so the
    // person's row shows src0:b alone.
    QCOMPARE(mergeContacts({QStringLiteral("src0:b"), QStringLiteral("src1:a")}), QStringLiteral("orvel://1"));

    // No event loop runs between the constructor and the reads.
    WatchedModel watched;
    QCOMPARE(watched.model.rowCount(), layout.size());
    QCOMPARE(watched.layout(), layout);
    // Even with each source fetched, initialization is reported only once the event loop runs, so
    // that a caller can still connect to the signal after the constructor.
    QVERIFY(!watched.model.isInitialized());
}

void PersonsModelTest::addedContactIsARowAtOnce_data()
{
    // Three kinds of addition, each with the fetch finished and still running. The expected rows
    // are the same for both, which gives six data rows from the loop below.
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("insertions");
    QTest::addColumn<QStringList>("layout");

    // Before: orvel://1 holds src:a and the undelivered src:x; orvel://2 holds the
    // undelivered src:y and src:z; src:b is a lone contact.
    // fetched: whether the source has ended its initial fetch before the addition.
    const QStringList before{QStringLiteral("orvel://1[src:a]"), QStringLiteral("src:b[src:b]")};
    for (const bool fetched : {true, false}) {
        const char *const when = fetched ? "after the initial fetch" : "during the initial fetch";
        QTest::addRow("a lone contact, %s", when) << fetched << QStringLiteral("src:c") << QStringList{QStringLiteral("root 2-2")}
                                                  << before + QStringList{QStringLiteral("src:c[src:c]")};
        // The person already shows src:a as child 0, so src:x becomes child 1 and no top-level row
        // is added.
        QTest::addRow("a shown person's contact, %s", when)
            << fetched << QStringLiteral("src:x") << QStringList{QStringLiteral("orvel://1 1-1")}
            << QStringList{QStringLiteral("orvel://1[src:a,src:x]"), QStringLiteral("src:b[src:b]")};
        QTest::addRow("a stored person's first contact, %s", when) << fetched << QStringLiteral("src:y") << QStringList{QStringLiteral("root 2-2")}
                                                                   << before + QStringList{QStringLiteral("orvel://2[src:y]")};
    }
}

// Adds a single contact to a model at rest and expects exactly one insertion, made before
// addContact() returns.
void PersonsModelTest::addedContactIsARowAtOnce()
{
    QFETCH(bool, fetched);
    QFETCH(QString, uri);
    QFETCH(QStringList, insertions);
    QFETCH(QStringList, layout);

    // Takes the place of the fetched source from init(), because that one can no longer show what
    // happens during a fetch.
    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    for (const QString &held : {QStringLiteral("src:a"), QStringLiteral("src:b")}) {
        source->store()->insertContactQuietly(held, propertiesOf(held));
    }
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:x")}), QStringLiteral("orvel://1"));
    QCOMPARE(mergeContacts({QStringLiteral("src:y"), QStringLiteral("src:z")}), QStringLiteral("orvel://2"));
    WatchedModel watched;
    if (fetched) {
        source->store()->finishInitialFetch(true);
        // Checked without running the event loop: a report that arrives after construction takes
        // effect within the call that makes it.
        QVERIFY(watched.model.isInitialized());
    }
    // Lets work left over from construction run out, so the spy created next counts the addition
    // alone.
    QCoreApplication::processEvents();
    QSignalSpy inserted(&watched.model, &QAbstractItemModel::rowsInserted);

    source->store()->addContact(uri, propertiesOf(uri));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(watched.insertions, insertions);
    QCOMPARE(watched.layout(), layout);
    // An addition must not count as the end of the fetch: the state still depends only on whether
    // the source has reported.
    QCOMPARE(watched.model.isInitialized(), fetched);

    // Nothing is left for the end of the pass.
    QCoreApplication::processEvents();
    // Had the contact also been kept for a later batch, that batch would run here and raise the
    // count to 2.
    QCOMPARE(inserted.count(), 1);
}

void PersonsModelTest::burstOfAdditionsArrivesInFewInsertions_data()
{
    QTest::addColumn<bool>("fetched");

    QTest::newRow("after the initial fetch") << true;
    QTest::newRow("during the initial fetch") << false;
}

// Within one pass of the event loop the model shows the first AdditionsShownAtOnce additions one
// by one and collects the others into one insertion. This keeps a single addition immediate and a
// large burst cheap.
void PersonsModelTest::burstOfAdditionsArrivesInFewInsertions()
{
    QFETCH(bool, fetched);
    // Has to be well above AdditionsShownAtOnce, or nothing would be left over for the collected
    // insertion.
    const int burst = 1000;
    const int atOnce = PersonsModelPrivate::AdditionsShownAtOnce;

    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    // Takes row 0 before the burst, which is why the expected ranges below start at row 1.
    source->store()->insertContactQuietly(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));
    if (fetched) {
        source->store()->finishInitialFetch(true);
    }
    WatchedModel watched;
    QCoreApplication::processEvents();
    QSignalSpy inserted(&watched.model, &QAbstractItemModel::rowsInserted);

    QStringList layout{QStringLiteral("src:a[src:a]")};
    for (int i = 0; i < burst; ++i) {
        // Padding to four digits turns 7 into src:n0007, so the order of the URIs is also the
        // order of arrival.
        const QString uri = QStringLiteral("src:n%1").arg(i, 4, 10, QLatin1Char('0'));
        source->store()->addContact(uri, propertiesOf(uri));
        layout.append(uri + QLatin1Char('[') + uri + QLatin1Char(']'));
    }
    // The first few, one by one; the rest wait for the end of the pass.
    QCOMPARE(inserted.count(), atOnce);
    // src:a plus the additions shown one by one; the rest are known to the model but not yet rows.
    QCOMPARE(watched.model.rowCount(), 1 + atOnce);
    QCoreApplication::processEvents();
    // However many additions were waiting, the end of the pass adds one insertion.
    QCOMPARE(inserted.count(), atOnce + 1);
    QStringList insertions;
    for (int row = 1; row <= atOnce; ++row) {
        // Both %1 are filled by the single arg() call, so row 1 gives "root 1-1".
        insertions.append(QStringLiteral("root %1-%1").arg(row));
    }
    // The burst fills rows 1 to 1000 after src:a. If 3 were shown at once, they would take rows 1
    // to 3 and the collected run would be "root 4-1000", 997 rows.
    insertions.append(QStringLiteral("root %1-%2").arg(1 + atOnce).arg(burst));
    QCOMPARE(watched.insertions, insertions);
    QCOMPARE(watched.layout(), layout);

    // The next pass starts afresh: its first addition is a row at once.
    source->store()->addContact(QStringLiteral("src:b"), propertiesOf(QStringLiteral("src:b")));
    // The allowance of immediate additions is counted per pass, so this one is not held back
    // although the burst before it used the allowance up.
    QCOMPARE(inserted.count(), atOnce + 2);
    QCOMPARE(watched.model.rowCount(), burst + 2);
    if (!fetched) {
        source->store()->finishInitialFetch(true);
        QVERIFY(watched.model.isInitialized());
        // The end of the fetch finds each contact already shown, so it inserts nothing.
        QCOMPARE(inserted.count(), atOnce + 2);
    }
}

// The model is initialized when each source has reported once, and successful only if each first
// report was a success. The rows vary who reports, when, how often and with what result.
void PersonsModelTest::initialFetchReports_data()
{
    QTest::addColumn<QStringList>("fetchedBefore");
    QTest::addColumn<QStringList>("reportsAfter");
    QTest::addColumn<int>("initializedCount");
    QTest::addColumn<bool>("success");

    // fetchedBefore: per source "done", "failed" or "pending" when the model is built;
    // reportsAfter: "<source index>:done|failed", reported once the model exists.
    QTest::newRow("fetched before the model") << QStringList{QStringLiteral("done")} << QStringList() << 1 << true;
    // Both sources have reported, so the model is initialized, but the one failure makes the
    // overall result false.
    QTest::newRow("one of two failed") << QStringList{QStringLiteral("done"), QStringLiteral("failed")} << QStringList() << 1 << false;
    QTest::newRow("fetched later") << QStringList{QStringLiteral("pending")} << QStringList{QStringLiteral("0:done")} << 1 << true;
    QTest::newRow("mixed") << QStringList{QStringLiteral("done"), QStringLiteral("pending")} << QStringList{QStringLiteral("1:failed")} << 1 << false;
    // Source 0 reports twice while source 1 stays silent. Counting reports instead of sources
    // would reach 2 and initialize the model too early.
    QTest::newRow("a second report does not count")
        << QStringList{QStringLiteral("pending"), QStringLiteral("pending")} << QStringList{QStringLiteral("0:done"), QStringLiteral("0:done")} << 0 << false;
    // The first report of a source decides: source 0 failed, and its later "done" does not repair
    // that, so the result is false. The second report of source 1 must not emit the signal again.
    QTest::newRow("repeated reports, then the last source")
        << QStringList{QStringLiteral("pending"), QStringLiteral("pending")}
        << QStringList{QStringLiteral("0:failed"), QStringLiteral("0:done"), QStringLiteral("1:done"), QStringLiteral("1:done")} << 1 << false;
    // Source 0 was counted as fetched when the model was built. Its new report must not stand in
    // for source 1, which is still pending.
    QTest::newRow("a fetched source reporting again") << QStringList{QStringLiteral("done"), QStringLiteral("pending")}
                                                      << QStringList{QStringLiteral("0:done")} << 0 << false;
    QTest::newRow("never reported") << QStringList{QStringLiteral("pending")} << QStringList() << 0 << false;
    // With no source there is nobody to report, so the model stays uninitialized rather than
    // counting zero of zero as complete.
    QTest::newRow("no source at all") << QStringList() << QStringList() << 0 << false;
}

// Builds sources in the given states, then a model, then sends the later reports, and compares how
// often the model announced its initialization and with what result.
void PersonsModelTest::initialFetchReports()
{
    QFETCH(QStringList, fetchedBefore);
    QFETCH(QStringList, reportsAfter);
    QFETCH(int, initializedCount);
    QFETCH(bool, success);

    QVector<TestContactStore *> stores;
    QHash<QString, BasePersonsDataSource *> sources;
    for (int i = 0; i < fetchedBefore.size(); ++i) {
        auto *const source = new TestDataSource(QStringLiteral("src%1").arg(i));
        if (fetchedBefore.at(i) != QLatin1String("pending")) {
            // A source is left alone for "pending"; otherwise it finishes with success for "done"
            // and without it for "failed".
            source->store()->finishInitialFetch(fetchedBefore.at(i) == QLatin1String("done"));
        }
        // The hash of sources has no useful order, so the stores are kept in a vector where the
        // index in a report finds its source.
        stores.append(source->store());
        sources.insert(source->dataSourceId(), source);
    }
    PersonPluginManager::setDataSourcePlugins(sources);

    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);
    // Never from inside the constructor, even when everything is fetched already.
    QVERIFY(!watched.model.isInitialized());
    // Sources fetched before the model was built are reported in this round of events, before the
    // later reports are sent.
    QCoreApplication::processEvents();
    for (const QString &report : qAsConst(reportsAfter)) {
        // For "1:failed" the first section gives index 1, and the missing ":done" ending makes it
        // a failed fetch.
        stores.at(report.section(QLatin1Char(':'), 0, 0).toInt())->finishInitialFetch(report.endsWith(QLatin1String(":done")));
    }
    QCoreApplication::processEvents();

    QCOMPARE(initialized.count(), initializedCount);
    // The flag and the signal have to agree: the flag is set exactly in the cases where the signal
    // was emitted.
    QCOMPARE(watched.model.isInitialized(), initializedCount == 1);
    if (initializedCount == 1) {
        QCOMPARE(initialized.first().first().toBool(), success);
    }
}

// Covers a fetch that ends between the model's look at the state and its connection. The model can
// learn of it twice, by the signal and by looking again, and must count it once.
void PersonsModelTest::sourceFinishingWhileTheModelConnectsReportsOnce()
{
    auto *const source = new FinishingOnConnectSource;
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    // Created before the model, because the report is made while the model's constructor connects
    // and a warning could come from there.
    const TestMessageLog log;
    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);
    // The source has finished by now, but the model still keeps the announcement for the event
    // loop.
    QVERIFY(!watched.model.isInitialized());

    QCoreApplication::processEvents();
    QCOMPARE(initialized.count(), 1);
    QCOMPARE(initialized.first().first().toBool(), true);
    // Both the signal and the model's own second look saw the report: not the source's fault.
    QVERIFY(log.warnings().isEmpty());
}

// The end of a fetch also makes the model ask the source for its contacts again, so contacts that
// were never announced become rows at that point.
void PersonsModelTest::contactsListedAtTheEndOfTheFetchAreShown()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    source->store()->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));

    WatchedModel watched;
    QCOMPARE(watched.layout(), QStringList{QStringLiteral("src:a[src:a]")});
    // This source completes its listing without announcing each contact.
    source->store()->insertContactQuietly(QStringLiteral("src:b"), propertiesOf(QStringLiteral("src:b")));
    // Rows and the initialized state are both checked without running the event loop: a short
    // listing is taken in within this call.
    source->store()->finishInitialFetch(true);
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("src:a[src:a]"), QStringLiteral("src:b[src:b]")}));
    QVERIFY(watched.model.isInitialized());
}

// Registers the same source object under two identifiers. Connecting to it twice would handle each
// announcement twice, which the event list, the signal count and the warning log would each show.
void PersonsModelTest::sourceUnderTwoIdentifiersIsFollowedOnce()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("src"), source}, {QStringLiteral("alias"), source}});
    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);

    const TestMessageLog log;
    // Handled twice, this would give a second report for a known contact, with a change event and
    // a warning as in the "added twice" case of sourceChangesReachTheirRows().
    source->store()->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));
    source->store()->finishInitialFetch(true);
    QCOMPARE(watched.events.take(), QStringList{QStringLiteral("+row src:a")});
    QCOMPARE(initialized.count(), 1);
    QVERIFY(log.warnings().isEmpty());
}

// The expected events fix the order in which rows are taken apart and rebuilt. Contacts move one
// at a time, and each leaves its old row before it appears in its new one.
void PersonsModelTest::databaseChangesReshapeRows_data()
{
    QTest::addColumn<QStringList>("operation");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("layout");

    // Before: orvel://1 holds src:a and src:b; src:c and src:d are lone contacts.
    // operation: "merge" with identifiers, or "unmerge" with one identifier.
    QTest::newRow("merging two lone contacts")
        << QStringList{QStringLiteral("merge"), QStringLiteral("src:c"), QStringLiteral("src:d")}
        << QStringList{QStringLiteral("-child src:c src:c"), QStringLiteral("-row src:c"), QStringLiteral("+row orvel://2"),
                       QStringLiteral("-child src:d src:d"), QStringLiteral("-row src:d"), QStringLiteral("+child orvel://2 src:d"),
                       QStringLiteral("changed orvel://2")}
        << QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("orvel://2[src:c,src:d]")};
    QTest::newRow("adding a lone contact to a person")
        << QStringList{QStringLiteral("merge"), QStringLiteral("orvel://1"), QStringLiteral("src:d")}
        << QStringList{QStringLiteral("-child src:d src:d"), QStringLiteral("-row src:d"), QStringLiteral("+child orvel://1 src:d"),
                       QStringLiteral("changed orvel://1")}
        << QStringList{QStringLiteral("orvel://1[src:a,src:b,src:d]"), QStringLiteral("src:c[src:c]")};
    // The person keeps its URI and its row with src:b alone, while src:a becomes a new row at the
    // end and not next to its old place.
    QTest::newRow("unmerging one contact")
        << QStringList{QStringLiteral("unmerge"), QStringLiteral("src:a")}
        << QStringList{QStringLiteral("-child orvel://1 src:a"), QStringLiteral("changed orvel://1"), QStringLiteral("+row src:a")}
        << QStringList{QStringLiteral("orvel://1[src:b]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"), QStringLiteral("src:a[src:a]")};
    // Losing src:a leaves a person with one contact, so its row is only changed. Losing src:b
    // leaves it empty, so the row goes instead, and each freed contact is appended in turn.
    QTest::newRow("dissolving a person")
        << QStringList{QStringLiteral("unmerge"), QStringLiteral("orvel://1")}
        << QStringList{QStringLiteral("-child orvel://1 src:a"), QStringLiteral("changed orvel://1"), QStringLiteral("+row src:a"),
                       QStringLiteral("-child orvel://1 src:b"), QStringLiteral("-row orvel://1"), QStringLiteral("+row src:b")}
        << QStringList{QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"), QStringLiteral("src:a[src:a]"), QStringLiteral("src:b[src:b]")};
    // src:c belongs to no stored person, yet the unmerge reports success and the model takes its
    // row out and appends it again.
    QTest::newRow("unmerging a lone contact moves it to the end")
        << QStringList{QStringLiteral("unmerge"), QStringLiteral("src:c")}
        << QStringList{QStringLiteral("-child src:c src:c"), QStringLiteral("-row src:c"), QStringLiteral("+row src:c")}
        << QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:d[src:d]"), QStringLiteral("src:c[src:c]")};
    QTest::newRow("a failed merge changes nothing")
        << QStringList{QStringLiteral("merge"), QStringLiteral("src:a"), QStringLiteral("src:c")} << QStringList()
        << QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]")};
}

// Runs one database operation against a live model and compares both the steps and the outcome;
// the tester checks consistency at each step in between.
void PersonsModelTest::databaseChangesReshapeRows()
{
    QFETCH(QStringList, operation);
    QFETCH(QStringList, events);
    QFETCH(QStringList, layout);

    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d")});
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    WatchedModel watched;

    // Taking the kind off the front leaves only the identifiers, which then go to the merge as
    // they are.
    const QString kind = operation.takeFirst();
    if (kind == QLatin1String("merge")) {
        // The result is not checked here, because one data row is a merge that has to fail; the
        // layout tells the cases apart.
        mergeContacts(operation);
    } else {
        QVERIFY(unmergeContact(operation.first()));
    }
    // Reshaped by the time the call returns: the database notifies in this thread.
    QCOMPARE(watched.events.take(), events);
    QCOMPARE(watched.layout(), layout);
}

// Announcements a source can make, regular and irregular. Irregular ones leave the layout as it
// was, and the warning column tells which of them are logged and which are passed over in silence.
void PersonsModelTest::sourceChangesReachTheirRows_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("layout");

    // Before: orvel://1 holds src:a and the undelivered src:x; src:b is a lone contact.
    // warning: the start of the one warning logged; empty for none.
    const QStringList before{QStringLiteral("orvel://1[src:a]"), QStringLiteral("src:b[src:b]")};
    const QString none;
    QTest::newRow("added, alone") << QStringLiteral("add") << QStringLiteral("src:c") << QStringList{QStringLiteral("+row src:c")} << none
                                  << (before + QStringList{QStringLiteral("src:c[src:c]")});
    QTest::newRow("added to its stored person")
        << QStringLiteral("add") << QStringLiteral("src:x") << QStringList{QStringLiteral("+child orvel://1 src:x"), QStringLiteral("changed orvel://1")} << none
        << QStringList{QStringLiteral("orvel://1[src:a,src:x]"), QStringLiteral("src:b[src:b]")};
    // A second announcement of a known contact is logged and then treated as a change: the contact
    // row is reported first, then its person row, and no row is added.
    QTest::newRow("added twice") << QStringLiteral("add") << QStringLiteral("src:a")
                                 << QStringList{QStringLiteral("changed orvel://1 src:a"), QStringLiteral("changed orvel://1")}
                                 << QStringLiteral("Source emitted contactAdded for a contact we already know about  \"src:a\"") << before;
    QTest::newRow("changed") << QStringLiteral("change") << QStringLiteral("src:b")
                             << QStringList{QStringLiteral("changed src:b src:b"), QStringLiteral("changed src:b")} << none << before;
    QTest::newRow("changed, unknown") << QStringLiteral("change") << QStringLiteral("src:q") << QStringList() << none << before;
    QTest::newRow("changed, never delivered") << QStringLiteral("change") << QStringLiteral("src:x") << QStringList()
                                              << QStringLiteral("contact not part of the metacontact") << before;
    QTest::newRow("removed") << QStringLiteral("remove") << QStringLiteral("src:b")
                             << QStringList{QStringLiteral("-child src:b src:b"), QStringLiteral("-row src:b")} << none
                             << QStringList{QStringLiteral("orvel://1[src:a]")};
    QTest::newRow("removed, unknown") << QStringLiteral("remove") << QStringLiteral("src:q") << QStringList() << none << before;
    // A removal needs no such warning: a contact that was never shown has no row to take away,
    // whether or not a stored person lists it.
    QTest::newRow("removed, never delivered") << QStringLiteral("remove") << QStringLiteral("src:x") << QStringList() << none << before;
    QTest::newRow("added without object") << QStringLiteral("add null") << QStringLiteral("src:c") << QStringList()
                                          << QStringLiteral("Source delivered no contact object for \"src:c\"") << before;
    QTest::newRow("changed without object") << QStringLiteral("change null") << QStringLiteral("src:b") << QStringList()
                                            << QStringLiteral("Source emitted contactChanged without a contact object for \"src:b\"") << before;
    QTest::newRow("added with a person URI") << QStringLiteral("add") << QStringLiteral("orvel://1") << QStringList()
                                             << QStringLiteral("Source delivered a contact with a person URI \"orvel://1\"") << before;
    QTest::newRow("added with a free person URI") << QStringLiteral("add") << QStringLiteral("orvel://7") << QStringList()
                                                  << QStringLiteral("Source delivered a contact with a person URI \"orvel://7\"") << before;
}

// Sends one announcement directly through the store's emit functions, since several of the cases
// are ones that a well-behaved source would not produce.
void PersonsModelTest::sourceChangesReachTheirRows()
{
    QFETCH(QString, change);
    QFETCH(QString, uri);
    QFETCH(QStringList, events);
    QFETCH(QString, warning);
    QFETCH(QStringList, layout);

    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b")});
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:x")}), QStringLiteral("orvel://1"));
    WatchedModel watched;

    const TestMessageLog log;
    if (change == QLatin1String("add")) {
        store->emitContactAdded(uri, AbstractContact::Ptr(new TestContact(propertiesOf(uri))));
    } else if (change == QLatin1String("change")) {
        // A contact that the store holds is announced with its own object. src:x and src:q have
        // none there, so a new object is made for them and the case turns on the URI alone, not on
        // a null contact.
        store->emitContactChanged(uri, store->contact(uri) ? store->contact(uri) : AbstractContact::Ptr(new TestContact(propertiesOf(uri))));
    } else if (change == QLatin1String("remove")) {
        store->emitContactRemoved(uri);
    } else if (change == QLatin1String("add null")) {
        store->emitContactAdded(uri, AbstractContact::Ptr());
    } else {
        store->emitContactChanged(uri, AbstractContact::Ptr());
    }
    QCoreApplication::processEvents();
    QCOMPARE(watched.events.take(), events);
    const QStringList warnings = log.warnings();
    // Exactly one warning or none, so a repeated message fails the test as well as a missing one.
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        // Only the start is compared, since the logged text may go on after it; on a mismatch the
        // full message is printed.
        QVERIFY2(warnings.first().startsWith(warning), qPrintable(warnings.first()));
    }
    QCOMPARE(watched.layout(), layout);
}

// Membership in a stored person lives in the database and outlasts the contact's absence from its
// source, so a contact that comes back joins the same person again.
void PersonsModelTest::removedContactReturnsToItsStoredPerson()
{
    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c")});
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    WatchedModel watched;

    QVERIFY(store->removeContact(QStringLiteral("src:a")));
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("orvel://1[src:b]"), QStringLiteral("src:c[src:c]")}));
    // src:a returns behind src:b: the place it had before its removal is not kept.
    store->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));
    QCoreApplication::processEvents();
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("orvel://1[src:b,src:a]"), QStringLiteral("src:c[src:c]")}));

    // Gone entirely, the person comes back as a new row when its contact does.
    QVERIFY(store->removeContact(QStringLiteral("src:a")));
    QVERIFY(store->removeContact(QStringLiteral("src:b")));
    QCOMPARE(watched.layout(), QStringList{QStringLiteral("src:c[src:c]")});
    store->addContact(QStringLiteral("src:b"), propertiesOf(QStringLiteral("src:b")));
    QCoreApplication::processEvents();
    // The person comes back under its old URI but as the last row, and with src:b only, since
    // src:a has not returned.
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("src:c[src:c]"), QStringLiteral("orvel://1[src:b]")}));
}

// A person row shows the name of its first contact, and the model must not hold on to a name after
// the contact behind it was changed, replaced or removed.
void PersonsModelTest::personRowNamesFollowTheirContacts()
{
    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    store->addContact(QStringLiteral("src:a"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    store->addContact(QStringLiteral("src:b"), {{AbstractContact::NameProperty, QStringLiteral("Bob")}});
    store->addContact(QStringLiteral("src:c"), {{AbstractContact::NameProperty, QStringLiteral("Cy")}});
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    WatchedModel watched;
    // Looks the row up on each call, because the changes below can move or recreate it.
    const auto nameOf = [&watched](const QString &personUri) {
        return watched.model.indexForPersonUri(personUri).data().toString();
    };
    QCOMPARE(nameOf(QStringLiteral("orvel://1")), QStringLiteral("Ann"));
    QCOMPARE(nameOf(QStringLiteral("src:c")), QStringLiteral("Cy"));

    // Each name is read again after the change that its source announces.
    QVERIFY(store->changeContact(QStringLiteral("src:a"), {{AbstractContact::NameProperty, QStringLiteral("Anna")}}));
    QCOMPARE(nameOf(QStringLiteral("orvel://1")), QStringLiteral("Anna"));
    QVERIFY(store->replaceContact(QStringLiteral("src:c"), {{AbstractContact::NameProperty, QStringLiteral("Cyd")}}));
    QCOMPARE(nameOf(QStringLiteral("src:c")), QStringLiteral("Cyd"));
    // src:b is now the first contact, so the person's name passes from Anna to Bob.
    QVERIFY(store->removeContact(QStringLiteral("src:a")));
    QCOMPARE(nameOf(QStringLiteral("orvel://1")), QStringLiteral("Bob"));
    // Gives the contacts src:b and src:c in that order. Unmerging src:b next leaves src:c in
    // front, whose current name is Cyd and no longer Cy.
    QCOMPARE(mergeContacts({QStringLiteral("src:c"), QStringLiteral("orvel://1")}), QStringLiteral("orvel://1"));
    QVERIFY(unmergeContact(QStringLiteral("src:b")));
    QCOMPARE(nameOf(QStringLiteral("orvel://1")), QStringLiteral("Cyd"));
}

// What happens to additions held back until the end of a pass. Left alone they arrive together
// afterwards; a removal, a merge or a repeated addition brings them in first, because it has to
// find the contacts it refers to.
void PersonsModelTest::additionsPastTheFirstFewOfAPassArriveTogether_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QStringList>("eventsBeforeThePassEnds");
    QTest::addColumn<QStringList>("eventsAfter");
    QTest::addColumn<QStringList>("insertions");
    QTest::addColumn<QStringList>("layout");

    // Before: orvel://1 holds src:a, src:b and the undelivered src:x; orvel://2 holds the
    // undelivered src:y and src:z; src:c is a lone contact.
    // script: "add <uri>", "remove <uri>" or "merge <id> <id>", all run in one pass of the
    // event loop after that pass's first few additions.
    const QStringList before{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:c[src:c]")};
    // Rows 0 and 1 exist, so the three contacts take rows 2 to 4 in one insertion. The event
    // recorder notes a run by its first row only, which is why src:e and src:f appear just in the
    // insertions and the layout.
    QTest::newRow("lone contacts make one run of rows")
        << QStringList{QStringLiteral("add src:d"), QStringLiteral("add src:e"), QStringLiteral("add src:f")} << QStringList()
        << QStringList{QStringLiteral("+row src:d")} << QStringList{QStringLiteral("root 2-4")}
        << before + QStringList{QStringLiteral("src:d[src:d]"), QStringLiteral("src:e[src:e]"), QStringLiteral("src:f[src:f]")};
    // Children of rows already shown come before new rows, so src:x is inserted ahead of src:d
    // although it arrived later. The person holds src:a and src:b, so src:x becomes child 2.
    QTest::newRow("a shown person's contact joins it, the others follow as rows")
        << QStringList{QStringLiteral("add src:d"), QStringLiteral("add src:x"), QStringLiteral("add src:e")} << QStringList()
        << QStringList{QStringLiteral("+child orvel://1 src:x"), QStringLiteral("changed orvel://1"), QStringLiteral("+row src:d")}
        << QStringList{QStringLiteral("orvel://1 2-2"), QStringLiteral("root 2-3")}
        << QStringList{QStringLiteral("orvel://1[src:a,src:b,src:x]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"), QStringLiteral("src:e[src:e]")};
    // Both contacts are waiting when the row is made, so it is inserted complete: there is no
    // child event, and src:z stays first as it came first.
    QTest::newRow("a stored person's contacts come as one row, in the order they came")
        << QStringList{QStringLiteral("add src:z"), QStringLiteral("add src:y")} << QStringList() << QStringList{QStringLiteral("+row orvel://2")}
        << QStringList{QStringLiteral("root 2-2")} << before + QStringList{QStringLiteral("orvel://2[src:z,src:y]")};
    // The removal makes the waiting src:d a row and then takes it away again. The insertion is
    // therefore recorded although the layout ends as it began.
    QTest::newRow("a removal sees the contact added before it")
        << QStringList{QStringLiteral("add src:d"), QStringLiteral("remove src:d")}
        << QStringList{QStringLiteral("+row src:d"), QStringLiteral("-child src:d src:d"), QStringLiteral("-row src:d")} << QStringList()
        << QStringList{QStringLiteral("root 2-2")} << before;
    QTest::newRow("a merge sees the contacts added before it")
        << QStringList{QStringLiteral("add src:d"), QStringLiteral("add src:e"), QStringLiteral("merge orvel://1 src:d")}
        << QStringList{QStringLiteral("+row src:d"), QStringLiteral("-child src:d src:d"), QStringLiteral("-row src:d"),
                       QStringLiteral("+child orvel://1 src:d"), QStringLiteral("changed orvel://1")}
        << QStringList() << QStringList{QStringLiteral("root 2-3"), QStringLiteral("orvel://1 2-2")}
        << QStringList{QStringLiteral("orvel://1[src:a,src:b,src:d]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:e[src:e]")};
    QTest::newRow("added twice, the second is a change")
        << QStringList{QStringLiteral("add src:d"), QStringLiteral("add src:d")}
        << QStringList{QStringLiteral("+row src:d"), QStringLiteral("changed src:d src:d"), QStringLiteral("changed src:d")} << QStringList()
        << QStringList{QStringLiteral("root 2-2")} << before + QStringList{QStringLiteral("src:d[src:d]")};
}

// Uses up the immediate additions of the pass, runs the script in that same pass, and compares the
// events before and after the event loop runs.
void PersonsModelTest::additionsPastTheFirstFewOfAPassArriveTogether()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, eventsBeforeThePassEnds);
    QFETCH(QStringList, eventsAfter);
    QFETCH(QStringList, insertions);
    QFETCH(QStringList, layout);

    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c")});
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:x")}), QStringLiteral("orvel://1"));
    QCOMPARE(mergeContacts({QStringLiteral("src:y"), QStringLiteral("src:z")}), QStringLiteral("orvel://2"));
    WatchedModel watched;
    QCoreApplication::processEvents();

    // This pass has shown its first few additions one by one already: contacts that came and went.
    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    // No events are processed between here and the end of the script, so all of it counts as one
    // pass. Each contact is removed at once, which leaves the starting layout unchanged.
    for (int i = 0; i < PersonsModelPrivate::AdditionsShownAtOnce; ++i) {
        const QString uri = QStringLiteral("src:early%1").arg(i);
        store->addContact(uri, propertiesOf(uri));
        QVERIFY(store->removeContact(uri));
    }
    // Three events for each contact: its row comes, its child goes, its row goes. This also proves
    // that each was shown immediately, and take() clears the record for the script.
    QCOMPARE(watched.events.take().size(), 3 * PersonsModelPrivate::AdditionsShownAtOnce);
    // Only the insertions of the script are compared below, not those of the early contacts.
    watched.insertions.clear();

    const TestMessageLog log;
    for (const QString &step : qAsConst(script)) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.first() == QLatin1String("add")) {
            // A contact already in the store is announced again with the same object, which is
            // what the "added twice" case needs.
            const AbstractContact::Ptr known = store->contact(words.at(1));
            if (known) {
                store->emitContactAdded(words.at(1), known);
            } else {
                store->addContact(words.at(1), propertiesOf(words.at(1)));
            }
        } else if (words.first() == QLatin1String("remove")) {
            QVERIFY(store->removeContact(words.at(1)));
        } else {
            QVERIFY(!mergeContacts(words.mid(1)).isEmpty());
        }
    }
    QCOMPARE(watched.events.take(), eventsBeforeThePassEnds);
    QCoreApplication::processEvents();
    QCOMPARE(watched.events.take(), eventsAfter);
    QCOMPARE(watched.insertions, insertions);
    QCOMPARE(watched.layout(), layout);
    // A step that repeats an earlier one is the only source of warnings. Two equal "add src:d"
    // steps make 2 steps minus 1 distinct step, so one warning; scripts without repeats expect
    // none.
    QCOMPARE(log.warnings().size(), script.count() - QSet<QString>(script.cbegin(), script.cend()).size());
}

// Four contacts found at the end of the fetch are sorted by where they belong before rows are
// inserted, which gives one insertion per parent instead of one per contact.
void PersonsModelTest::contactsListedAtTheEndOfTheFetchArriveTogether()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    source->store()->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);

    for (const QString &uri : {QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d"), QStringLiteral("src:e")}) {
        source->store()->insertContactQuietly(uri, propertiesOf(uri));
    }
    source->store()->finishInitialFetch(true);
    // Shown by the time the model says it is initialized.
    QCOMPARE(initialized.count(), 1);
    QCOMPARE(watched.insertions, (QStringList{QStringLiteral("orvel://1 1-1"), QStringLiteral("root 1-3")}));
    QCOMPARE(watched.layout(),
             (QStringList{QStringLiteral("orvel://1[src:a,src:b]"), QStringLiteral("src:c[src:c]"), QStringLiteral("src:d[src:d]"), QStringLiteral("src:e[src:e]")}));
}

// Contact i of a long listing, named so that the names sort against the URIs.
static QString listedUri(int i)
{
    // Contact 3 gives src:l00003; the padding makes the text order of the URIs the same as the
    // order of i.
    return QStringLiteral("src:l%1").arg(i, 5, 10, QLatin1Char('0'));
}

static QString listedName(int i)
{
    // Counts down as i goes up: contact 0 gets the highest number and the last one,
    // ListedContactsPerPass + 9, gets "Listed 00001". Sorting by name therefore reverses the order
    // of the URIs.
    return QStringLiteral("Listed %1").arg(PersonsModelPrivate::ListedContactsPerPass + 10 - i, 5, 10, QLatin1Char('0'));
}

// Prepares the state before the long listing; the merges name contacts that the source does not
// hold yet, so they become members of their persons only when listed.
TestContactStore *PersonsModelTest::useSourceBeforeAListing()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    m_sources.insert(source->dataSourceId(), source);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    source->store()->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a")));
    // QVERIFY returns without a value and cannot be used in a function that returns one.
    // Unexpected person URIs are passed on as a null store, which callers must check.
    if (mergeContacts({QStringLiteral("src:a"), listedUri(0)}) != QLatin1String("orvel://1") || mergeContacts({listedUri(1), listedUri(2)}) != QLatin1String("orvel://2")) {
        return nullptr;
    }
    return source->store();
}

// Ten contacts more than one pass takes in, so the listing needs at least a second pass whatever
// the constant is set to. None is announced; the model finds them when the fetch ends.
void PersonsModelTest::listLongerThanAPass(TestContactStore *store)
{
    for (int i = 0; i < PersonsModelPrivate::ListedContactsPerPass + 10; ++i) {
        store->insertContactQuietly(listedUri(i), {{AbstractContact::NameProperty, listedName(i)}});
    }
    store->finishInitialFetch(true);
}

// A long listing is taken in over several passes so that the event loop keeps running, yet it is
// shown in one piece and ordered by name, not by URI or arrival.
void PersonsModelTest::longListingArrivesInNameOrderAfterSomePasses()
{
    TestContactStore *const store = useSourceBeforeAListing();
    QVERIFY(store);
    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);

    listLongerThanAPass(store);
    // Not yet: the model takes the listing in over the next passes of the event loop.
    QCOMPARE(watched.model.rowCount(), 1);
    QVERIFY(!watched.model.isInitialized());
    // Runs the event loop until the model announces itself, or gives up after the spy's default
    // timeout.
    QVERIFY(initialized.wait());
    QCOMPARE(initialized.count(), 1);
    QVERIFY(watched.model.isInitialized());

    // One insertion for the new persons, in the order of their names.
    const int newPersons = PersonsModelPrivate::ListedContactsPerPass + 10 - 2;
    QCOMPARE(watched.insertions, (QStringList{QStringLiteral("orvel://1 1-1"), QStringLiteral("root 1-%1").arg(newPersons)}));
    QCOMPARE(watched.model.rowCount(), 1 + newPersons);
    QCOMPARE(watched.layout().first(), QStringLiteral("orvel://1[src:a,%1]").arg(listedName(0)));
    QCOMPARE(watched.model.index(1, 0).data(PersonsModel::PersonUriRole).toString(), listedUri(PersonsModelPrivate::ListedContactsPerPass + 9));
    for (int row = 2; row <= newPersons; ++row) {
        const QString before = watched.model.index(row - 1, 0).data().toString();
        const QString name = watched.model.index(row, 0).data().toString();
        QVERIFY2(QString::compare(before, name, Qt::CaseInsensitive) <= 0, qPrintable(before + QLatin1String(" > ") + name));
    }
    // Names do not order the contacts inside a person: contact 1 stands before contact 2 although
    // its name, with the higher number, sorts after it.
    QVERIFY(watched.layout().contains(QStringLiteral("orvel://2[%1,%2]").arg(listedName(1), listedName(2))));
}

// One change of each kind, sent while the listing is half taken in. The last insertion shows
// whether the change added a row of its own after the listing or only worked on rows that the
// listing brought.
void PersonsModelTest::changeDuringALongListingComesAfterIt_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QString>("lastInsertion");

    // As listLongerThanAPass() lists them. shown: rows that the change leaves, as
    // "P[c1,c2]"; gone: person URIs without a row; lastInsertion: the change's, if any.
    const int newPersons = PersonsModelPrivate::ListedContactsPerPass + 10 - 2;
    const QString listing = QStringLiteral("root 1-%1").arg(newPersons);
    QTest::newRow("a change") << QStringLiteral("change") << QStringList{listedUri(3) + QStringLiteral("[Changed]")} << QStringList() << listing;
    QTest::newRow("a removal") << QStringLiteral("remove") << QStringList() << QStringList{listedUri(3)} << listing;
    QTest::newRow("a merge") << QStringLiteral("merge")
                             << QStringList{QStringLiteral("orvel://3[%1,%2]").arg(listedName(3), listedName(4))}
                             << QStringList{listedUri(3), listedUri(4)} << QStringLiteral("orvel://3 1-1");
    QTest::newRow("an unmerge") << QStringLiteral("unmerge")
                                << QStringList{listedUri(1) + QLatin1Char('[') + listedName(1) + QLatin1Char(']'),
                                               listedUri(2) + QLatin1Char('[') + listedName(2) + QLatin1Char(']')}
                                << QStringList{QStringLiteral("orvel://2")} << QStringLiteral("root %1-%1").arg(newPersons + 1);
    QTest::newRow("an addition") << QStringLiteral("add") << QStringList{QStringLiteral("src:new[src:new]")} << QStringList()
                                 << QStringLiteral("root %1-%1").arg(newPersons + 1);
}

// A change cannot wait for the remaining passes, and it must not meet half a listing. The model
// therefore finishes the listing at once, shows it, and only then applies the change.
void PersonsModelTest::changeDuringALongListingComesAfterIt()
{
    QFETCH(QString, change);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, gone);
    QFETCH(QString, lastInsertion);

    TestContactStore *const source = useSourceBeforeAListing();
    QVERIFY(source);
    WatchedModel watched;
    QSignalSpy initialized(&watched.model, &PersonsModel::modelInitialized);
    listLongerThanAPass(source);
    // Part of the listing is taken in, not shown.
    QCoreApplication::processEvents();
    QCOMPARE(watched.model.rowCount(), 1);
    QVERIFY(watched.insertions.isEmpty());

    if (change == QLatin1String("change")) {
        QVERIFY(source->changeContact(listedUri(3), {{AbstractContact::NameProperty, QStringLiteral("Changed")}}));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(source->removeContact(listedUri(3)));
    } else if (change == QLatin1String("merge")) {
        QCOMPARE(mergeContacts({listedUri(3), listedUri(4)}), QStringLiteral("orvel://3"));
    } else if (change == QLatin1String("unmerge")) {
        QVERIFY(unmergeContact(QStringLiteral("orvel://2")));
    } else {
        source->addContact(QStringLiteral("src:new"), propertiesOf(QStringLiteral("src:new")));
    }
    // The whole listing first, then the change, at once.
    QCOMPARE(initialized.count(), 1);
    // The listing's own two insertions come first and complete: ListedContactsPerPass + 10
    // contacts, less the two that get no row of their own.
    QCOMPARE(watched.insertions.mid(0, 2),
             (QStringList{QStringLiteral("orvel://1 1-1"), QStringLiteral("root 1-%1").arg(PersonsModelPrivate::ListedContactsPerPass + 8)}));
    QCOMPARE(watched.insertions.last(), lastInsertion);
    const QStringList layout = watched.layout();
    QCOMPARE(layout.first(), QStringLiteral("orvel://1[src:a,%1]").arg(listedName(0)));
    for (const QString &row : qAsConst(shown)) {
        QVERIFY2(layout.contains(row), qPrintable(row));
    }
    for (const QString &personUri : qAsConst(gone)) {
        QVERIFY2(!watched.model.indexForPersonUri(personUri).isValid(), qPrintable(personUri));
    }
    QCoreApplication::processEvents();
    // Passes that were still scheduled for the listing must not announce the initialization a
    // second time.
    QCOMPARE(initialized.count(), 1);
}

// Contact indexes have to stay equal while the row of their person moves, so what the model stores
// in them must identify the person without depending on its row number.
void PersonsModelTest::contactRowsKeepTheirIndexesWhenRowsAboveGo()
{
    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d")});
    QCOMPARE(mergeContacts({QStringLiteral("src:c"), QStringLiteral("src:d")}), QStringLiteral("orvel://1"));
    WatchedModel watched;
    const QModelIndex personBefore = watched.model.indexForPersonUri(QStringLiteral("src:b"));
    // A plain index, not a persistent one, so nothing updates it when rows above are removed. It
    // can stay right only if the model's indexes for contact rows do not change.
    const QModelIndex contactBefore = watched.model.index(0, 0, personBefore);
    QCOMPARE(personBefore.row(), 2);

    // Only the person rows below a removed row move; the contact rows under them stay
    // the same indexes, so nobody has to fix them.
    QVERIFY(store->removeContact(QStringLiteral("src:a")));
    QVERIFY(store->removeContact(QStringLiteral("src:c")));
    QVERIFY(store->removeContact(QStringLiteral("src:d")));
    const QModelIndex personAfter = watched.model.indexForPersonUri(QStringLiteral("src:b"));
    QCOMPARE(personAfter.row(), 0);
    QCOMPARE(watched.model.index(0, 0, personAfter), contactBefore);
    // The parent is worked out when asked for, so the old contact index leads to the person's
    // present row 0 and not to row 2.
    QCOMPARE(contactBefore.parent(), personAfter);
    QCOMPARE(contactBefore.data(PersonsModel::ContactUriRole).toString(), QStringLiteral("src:b"));
}

// What a view holding @p index shows: the person URI, and the contact on contact rows.
static QString shownAt(const QModelIndex &index)
{
    const QString personUri = index.data(PersonsModel::PersonUriRole).toString();
    return index.parent().isValid() ? personUri + QLatin1Char(' ') + index.data().toString() : personUri;
}

// Holds a persistent index on each row and after each removal checks every one of them: those
// still shown must lead to the same person or contact, the others must have become invalid.
void PersonsModelTest::removingRowsKeepsLookupsAndPersistentIndexes()
{
    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    addContacts({QStringLiteral("src:a"), QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d"), QStringLiteral("src:e")});
    QCOMPARE(mergeContacts({QStringLiteral("src:d"), QStringLiteral("src:e")}), QStringLiteral("orvel://1"));
    WatchedModel watched;
    QCOMPARE(watched.layout(),
             (QStringList{QStringLiteral("orvel://1[src:d,src:e]"), QStringLiteral("src:a[src:a]"), QStringLiteral("src:b[src:b]"), QStringLiteral("src:c[src:c]")}));

    // A view holding every person and contact row.
    QVector<QPair<QPersistentModelIndex, QString>> held;
    for (int row = 0; row < watched.model.rowCount(); ++row) {
        const QModelIndex person = watched.model.index(row, 0);
        // Stored with the text it shows now, since a removed row can no longer be asked what it
        // was.
        held.append({person, shownAt(person)});
        for (int child = 0; child < watched.model.rowCount(person); ++child) {
            const QModelIndex contact = watched.model.index(child, 0, person);
            held.append({contact, shownAt(contact)});
        }
    }

    // A lone row in the middle, a person's first contact, then that person's row at the top,
    // which moves every row below and the contact rows under them.
    const QStringList removals{QStringLiteral("src:a"), QStringLiteral("src:d"), QStringLiteral("src:e")};
    for (const QString &removed : removals) {
        QVERIFY(store->removeContact(removed));
        for (const auto &entry : qAsConst(held)) {
            const QString personUri = entry.second.section(QLatin1Char(' '), 0, 0);
            const QString contact = entry.second.section(QLatin1Char(' '), 1);
            const QModelIndex personRow = watched.model.indexForPersonUri(personUri);
            const bool shown = personRow.isValid() && (contact.isEmpty() || store->contact(contact));
            QVERIFY2(entry.first.isValid() == shown, qPrintable(entry.second));
            if (shown) {
                QCOMPARE(shownAt(entry.first), entry.second);
                // A person entry has to be the row that the lookup finds, and a contact entry has
                // to have that row as its parent. This ties the lookup by URI to the persistent
                // indexes after each shift.
                QCOMPARE(contact.isEmpty() ? QModelIndex(entry.first) : entry.first.parent(), personRow);
            }
        }
    }
    QCOMPARE(watched.layout(), (QStringList{QStringLiteral("src:b[src:b]"), QStringLiteral("src:c[src:c]")}));
    QVERIFY(!watched.model.indexForPersonUri(QStringLiteral("orvel://1")).isValid());
}

// Two sources deliver the same contact URI. The model shows one row with one contact, taken from
// the source that comes later in the plugin manager's list.
void PersonsModelTest::sameContactInTwoSourcesShowsTheLaterOne()
{
    useSources({QStringLiteral("one"), QStringLiteral("two")});
    for (const QString &id : {QStringLiteral("one"), QStringLiteral("two")}) {
        // Each source names the contact after itself, so the name in the layout tells whose
        // contact is shown.
        m_sources.value(id)->store()->addContact(QStringLiteral("x:shared"), {{AbstractContact::NameProperty, id}});
    }
    // The sources were registered through a hash, so the test asks the manager for its order
    // instead of relying on the one used above.
    const QString later = PersonPluginManager::dataSourcePlugins().last()->dataSourceId();

    WatchedModel watched;
    QCOMPARE(watched.layout(), QStringList{QStringLiteral("x:shared[") + later + QLatin1Char(']')});
}

// For each role, what a person row and a contact row answer; an invalid variant stands for a role
// that does not apply to the row or that the model does not provide.
void PersonsModelTest::roles_data()
{
    QTest::addColumn<bool>("contactRow");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QVariant invalid;
    QTest::newRow("person: name") << false << int(PersonsModel::FormattedNameRole) << QVariant(QStringLiteral("src:a"));
    QTest::newRow("person: person URI") << false << int(PersonsModel::PersonUriRole) << QVariant(QStringLiteral("orvel://1"));
    // The groups of the contacts are strung together in contact order and repeats are kept: g1 and
    // g2 from src:a, then g1 again from src:b. The person gives a QVariantList, a contact row its
    // own QStringList.
    QTest::newRow("person: groups of all") << false << int(PersonsModel::GroupsRole)
                                           << QVariant(QVariantList{QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g1")});
    QTest::newRow("person: phone") << false << int(PersonsModel::PhoneNumberRole) << QVariant(QStringLiteral("555"));
    QTest::newRow("person: edit role") << false << int(Qt::EditRole) << invalid;
    QTest::newRow("person: tool tip") << false << int(Qt::ToolTipRole) << invalid;
    QTest::newRow("person: 255") << false << 255 << invalid;
    QTest::newRow("person: negative") << false << -1 << invalid;
    QTest::newRow("person: no contact URI") << false << int(PersonsModel::ContactUriRole) << invalid;
    // One past ContactUriRole, which is 262, so this checks that a number beyond the named data
    // roles finds nothing.
    QTest::newRow("person: 263") << false << int(PersonsModel::ContactUriRole) + 1 << invalid;
    QTest::newRow("person: user role") << false << int(PersonsModel::UserRole) << invalid;
    QTest::newRow("contact: name") << true << int(PersonsModel::FormattedNameRole) << QVariant(QStringLiteral("src:b"));
    QTest::newRow("contact: person URI of its person") << true << int(PersonsModel::PersonUriRole) << QVariant(QStringLiteral("orvel://1"));
    QTest::newRow("contact: own groups") << true << int(PersonsModel::GroupsRole) << QVariant(QStringList{QStringLiteral("g1")});
    // src:b has no phone number, and its row must not borrow the 555 that the person takes from
    // src:a.
    QTest::newRow("contact: no phone") << true << int(PersonsModel::PhoneNumberRole) << invalid;
    QTest::newRow("contact: its URI") << true << int(PersonsModel::ContactUriRole) << QVariant(QStringLiteral("src:b"));
    QTest::newRow("contact: status tip") << true << int(Qt::StatusTipRole) << invalid;
}

// Builds one person from two contacts with different groups and only one phone number, so that a
// value on the wrong kind of row would show.
void PersonsModelTest::roles()
{
    QFETCH(bool, contactRow);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    TestContactStore *const store = m_sources.value(QStringLiteral("src"))->store();
    store->addContact(QStringLiteral("src:a"), propertiesOf(QStringLiteral("src:a"), {{AbstractContact::GroupsProperty, QStringList{QStringLiteral("g1"), QStringLiteral("g2")}}, {AbstractContact::PhoneNumberProperty, QStringLiteral("555")}}));
    store->addContact(QStringLiteral("src:b"), propertiesOf(QStringLiteral("src:b"), {{AbstractContact::GroupsProperty, QStringList{QStringLiteral("g1")}}}));
    QCOMPARE(mergeContacts({QStringLiteral("src:a"), QStringLiteral("src:b")}), QStringLiteral("orvel://1"));
    WatchedModel watched;

    const QModelIndex person = watched.model.index(0, 0);
    // The contact row used is the second one, src:b, so that its answers differ from those the
    // person takes from its first contact.
    const QModelIndex index = contactRow ? watched.model.index(1, 0, person) : person;
    QCOMPARE(index.data(role), expected);
    // Reading the name property directly has to give the same as the name role, on person and
    // contact rows alike.
    QCOMPARE(watched.model.contactCustomProperty(index, AbstractContact::NameProperty), index.data(PersonsModel::FormattedNameRole));
    if (!contactRow) {
        // get() takes only a row number and so reaches person rows, never the contacts below them.
        QCOMPARE(watched.model.get(0, role), expected);
    }

    // The contact objects behind the rows.
    const AbstractContact::Ptr a = store->contact(QStringLiteral("src:a"));
    const AbstractContact::Ptr b = store->contact(QStringLiteral("src:b"));
    QCOMPARE(watched.model.index(1, 0, person).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>(), b);
    const AbstractContact::Ptr personContact = person.data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
    // The person has a contact object of its own that stands for the whole person; handing out the
    // object of one of its contacts would be wrong.
    QVERIFY(personContact && personContact != a && personContact != b);
    QCOMPARE(person.data(PersonsModel::ContactsVCardRole).value<AbstractContact::List>(), (AbstractContact::List{a, b}));
    const QVariant contactsOnContactRow = watched.model.index(0, 0, person).data(PersonsModel::ContactsVCardRole);
    // On a contact row this role answers with an empty list, not with an invalid variant, so a
    // caller can read it as a list on either kind of row.
    QVERIFY(contactsOnContactRow.isValid());
    QVERIFY(contactsOnContactRow.value<AbstractContact::List>().isEmpty());
}

// Views and QML find roles by these names, so a renamed or missing one would break them without a
// compile error. The groups role exists but has no name.
void PersonsModelTest::roleNamesLeaveGroupsUnnamed()
{
    const WatchedModel watched;
    const QHash<int, QByteArray> names = watched.model.roleNames();
    // The total catches a name added or lost among those that are not compared one by one below.
    QCOMPARE(names.size(), 12);
    QVERIFY(!names.contains(PersonsModel::GroupsRole));
    QCOMPARE(names.value(Qt::DisplayRole), QByteArray("display"));
    QCOMPARE(names.value(Qt::DecorationRole), QByteArray("decoration"));
    QCOMPARE(names.value(PersonsModel::PersonUriRole), QByteArray("personUri"));
    QCOMPARE(names.value(PersonsModel::PersonVCardRole), QByteArray("personVCard"));
    QCOMPARE(names.value(PersonsModel::ContactsVCardRole), QByteArray("contactsVCard"));
    QCOMPARE(names.value(PersonsModel::PhoneNumberRole), QByteArray("phoneNumber"));
    QCOMPARE(names.value(PersonsModel::PhotoImageProviderUri), QByteArray("photoImageProviderUri"));
    QCOMPARE(names.value(PersonsModel::ContactUriRole), QByteArray("contactUri"));
}

// The URI has the form prefix, Base64 of the person URI, "#" and a number. The number differs
// between reads, while the encoded part stays the same.
void PersonsModelTest::avatarUriEncodesThePersonUri()
{
    // A space and characters outside ASCII, one of them outside Latin-1, so an encoding other than
    // UTF-8 would not give the same text back.
    const QString uri = QStringLiteral("src:J\u00f6rg \u00e9\u4e2d");
    addContacts({uri});
    WatchedModel watched;

    const QString first = watched.model.get(0, PersonsModel::PhotoImageProviderUri).toString();
    const QString second = watched.model.get(0, PersonsModel::PhotoImageProviderUri).toString();
    const QString prefix = QStringLiteral("image://orvel-avatar/");
    QVERIFY(first.startsWith(prefix));
    // Takes off the prefix and everything from "#" on, which leaves only the Base64 part.
    const QString encoded = first.mid(prefix.size()).section(QLatin1Char('#'), 0, 0);
    // With this option, decoding gives an empty array on an invalid character instead of skipping
    // it, so a malformed URI cannot pass by chance.
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(encoded.toLatin1(), QByteArray::AbortOnBase64DecodingErrors)), uri);
    bool isNumber = false;
    first.section(QLatin1Char('#'), 1).toUInt(&isNumber);
    QVERIFY(isNumber);
    QCOMPARE(second.section(QLatin1Char('#'), 0, 0), first.section(QLatin1Char('#'), 0, 0));
    // The parts before "#" were just found equal, so the difference can lie only in the number.
    QVERIFY(second != first);
}

// The model is a tree of two levels with one column: persons at the top, contacts below, nothing
// under a contact. Positions outside it give invalid indexes and variants.
void PersonsModelTest::indexShape()
{
    QStringList uris;
    for (char c = 'a'; c <= 'g'; ++c) {
        uris.append(QStringLiteral("src:") + QLatin1Char(c));
    }
    addContacts(uris);
    WatchedModel watched;
    QCOMPARE(watched.model.rowCount(), 7);
    // Merge three contacts into row 4's person and look at its third contact.
    const QString personUri = mergeContacts({QStringLiteral("src:b"), QStringLiteral("src:c"), QStringLiteral("src:d")});
    const QModelIndex person = watched.model.indexForPersonUri(personUri);
    // Of the seven rows a to g, taking out src:b, src:c and src:d leaves a, e, f and g in rows 0
    // to 3, and the new person is appended as row 4.
    QCOMPARE(person.row(), 4);
    // Row 2 below row 4: the two numbers differ, so a parent() that mixed them up would be
    // noticed.
    const QModelIndex third = watched.model.index(2, 0, person);
    QCOMPARE(third.parent(), person);
    QVERIFY(!person.parent().isValid());
    QCOMPARE(watched.model.columnCount(), 1);
    QCOMPARE(watched.model.columnCount(person), 1);
    QCOMPARE(watched.model.columnCount(third), 1);
    QCOMPARE(watched.model.rowCount(third), 0);
    QVERIFY(!watched.model.index(0, 0, third).isValid());
    QVERIFY(!watched.model.index(-1, 0).isValid());
    QVERIFY(!watched.model.get(-1, PersonsModel::PersonUriRole).isValid());
    QVERIFY(!watched.model.get(watched.model.rowCount(), PersonsModel::PersonUriRole).isValid());
    // Merged contacts no longer have a row under their own URI; only the person's URI finds them.
    QVERIFY(!watched.model.indexForPersonUri(QStringLiteral("src:b")).isValid());
}

// QML and callers using Qt's meta-object reach the model by the names, signatures and numbers
// checked here, which the compiler cannot check for them.
void PersonsModelTest::metaObjectInterface()
{
    const QMetaObject &meta = PersonsModel::staticMetaObject;
    QCOMPARE(meta.className(), "Orvel::PersonsModel");
    // Methods before this offset are inherited, so the count below covers only what the class
    // itself adds. moc lists signals before other methods, which puts modelInitialized first.
    const int first = meta.methodOffset();
    QCOMPARE(meta.methodCount() - first, 2);
    QCOMPARE(meta.method(first).methodSignature(), QByteArray("modelInitialized(bool)"));
    QCOMPARE(meta.method(first + 1).methodSignature(), QByteArray("get(int,int)"));
    const QMetaProperty property = meta.property(meta.indexOfProperty("isInitialized"));
    // A property name that is not found gives an invalid property, so isValid() also catches a
    // renamed one.
    QVERIFY(property.isValid() && !property.isWritable());
    QCOMPARE(property.notifySignal().methodSignature(), QByteArray("modelInitialized(bool)"));
    const QMetaEnum roles = meta.enumerator(meta.indexOfEnumerator("Role"));
    QCOMPARE(roles.keyCount(), 10);
    // get() takes the role as a plain number, so these values are part of the interface: inserting
    // a key in the middle of the enumeration would shift those after it.
    QCOMPARE(roles.keyToValue("PhotoImageProviderUri"), 261);
    QCOMPARE(roles.keyToValue("ContactUriRole"), 262);
    QCOMPARE(roles.keyToValue("UserRole"), 0x1100);
}

// Supplies main() with an application object, which the event loop calls in the tests need. The
// class with Q_OBJECT is defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(PersonsModelTest)

#include "tst_personsmodel.moc"
