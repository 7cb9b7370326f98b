// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/defaultcontactmonitor.h>
#include "testallcontactsmonitor.h"
#include "testcontact.h"

#include <QPointer>
#include <QStandardPaths>
#include <QTest>

using namespace Orvel;

namespace
{
// Checks how a data source hands out its monitors: a monitor is shared for as long as somebody
// holds it, made anew once the last holder has let go, and asked for again after a failed
// creation. TestDataSource overrides the two creation methods, counts their calls and returns null
// when told to. The tests call allContactsMonitor() and contactMonitor(), then compare pointers
// and counters to tell a shared monitor from a new one.
const QString listedUri = QStringLiteral("test:1");
const QString unlistedUri = QStringLiteral("test:2");

/** A source counting the monitors it creates; it can fail to create them on request. */
class TestDataSource : public BasePersonsDataSource
{
public:
    explicit TestDataSource(bool ownContactMonitors)
        : m_ownContactMonitors(ownContactMonitors)
    {
    }

    QString dataSourceId() const override
    {
        return QStringLiteral("test");
    }

    // Both counters count attempts, not successes: they go up before the failure flags are looked
    // at, so a creation that returns null counts too.
    int allContactsMonitorsCreated = 0;
    int contactMonitorsCreated = 0;
    bool failAllContactsMonitor = false;
    bool failContactMonitor = false;

protected:
    AllContactsMonitor *createAllContactsMonitor() override
    {
        ++allContactsMonitorsCreated;
        if (failAllContactsMonitor) {
            return nullptr;
        }
        auto *monitor = new TestAllContactsMonitor;
        // Listed before the monitor is handed out, so a default contact monitor for listedUri
        // finds Ann at once, without waiting for a signal.
        monitor->list(listedUri, TestContact::named(QStringLiteral("Ann")));
        return monitor;
    }

    ContactMonitor *createContactMonitor(const QString &contactUri) override
    {
        ++contactMonitorsCreated;
        // The base implementation makes a DefaultContactMonitor, which needs the all-contacts
        // monitor; failContactMonitor has no effect on this path.
        if (!m_ownContactMonitors) {
            return BasePersonsDataSource::createContactMonitor(contactUri);
        }
        return failContactMonitor ? nullptr : new ContactMonitor(contactUri);
    }

private:
    const bool m_ownContactMonitors;
};
}

class BasePersonsDataSourceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void allContactsMonitorSharedWhileHeld();
    void contactMonitorsSharedPerUri_data();
    void contactMonitorsSharedPerUri();
    void defaultContactMonitorKeepsAllContactsMonitor();
    void failedCreationRetried_data();
    void failedCreationRetried();
};

void BasePersonsDataSourceTest::initTestCase()
{
    // Makes QStandardPaths return test locations, which keeps the user's own files out of the
    // tests.
    QStandardPaths::setTestModeEnabled(true);
}

void BasePersonsDataSourceTest::allContactsMonitorSharedWhileHeld()
{
    TestDataSource source(false);
    QSharedPointer<AllContactsMonitor> first = source.allContactsMonitor();
    QSharedPointer<AllContactsMonitor> second = source.allContactsMonitor();
    QVERIFY(first);
    QCOMPARE(first, second);
    QCOMPARE(source.allContactsMonitorsCreated, 1);

    // A QPointer turns null when its object is destroyed but does not keep it alive, so it shows
    // which reset() ends the monitor. No event loop runs in between, so the deletion has to be
    // immediate.
    const QPointer<AllContactsMonitor> watch = first.data();
    first.reset();
    QVERIFY(watch);
    second.reset();
    QVERIFY(!watch);

    QVERIFY(source.allContactsMonitor());
    QCOMPARE(source.allContactsMonitorsCreated, 2);
}

void BasePersonsDataSourceTest::contactMonitorsSharedPerUri_data()
{
    QTest::addColumn<bool>("ownContactMonitors");

    QTest::newRow("default contact monitors") << false;
    QTest::newRow("monitors of the source") << true;
}

void BasePersonsDataSourceTest::contactMonitorsSharedPerUri()
{
    QFETCH(bool, ownContactMonitors);

    TestDataSource source(ownContactMonitors);
    QSharedPointer<ContactMonitor> first = source.contactMonitor(listedUri);
    const QSharedPointer<ContactMonitor> again = source.contactMonitor(listedUri);
    QSharedPointer<ContactMonitor> other = source.contactMonitor(unlistedUri);
    QVERIFY(first);
    QVERIFY(other);
    QCOMPARE(first, again);
    QVERIFY(first != other);
    QCOMPARE(first->contactUri(), listedUri);
    QCOMPARE(other->contactUri(), unlistedUri);
    QCOMPARE(source.contactMonitorsCreated, 2);

    // Releasing one URI's monitor leaves the others shared.
    other.reset();
    QCOMPARE(source.contactMonitor(listedUri), first);
    // The earlier monitor for this URI went away with other, so a new one is made and the count
    // goes from 2 to 3. It is held only by this temporary pointer.
    QVERIFY(source.contactMonitor(unlistedUri));
    QCOMPARE(source.contactMonitorsCreated, 3);

    // Dropping one of two holders changes nothing: again still owns the monitor, so the next
    // request creates none and the count stays at 3.
    first.reset();
    QVERIFY(again);
    QCOMPARE(source.contactMonitor(listedUri), again);
    QCOMPARE(source.contactMonitorsCreated, 3);
}

// Models may drop the all-contacts monitor while person objects still follow single
// contacts; those keep it alive, so the source does not list its contacts twice.
void BasePersonsDataSourceTest::defaultContactMonitorKeepsAllContactsMonitor()
{
    TestDataSource source(false);
    QSharedPointer<ContactMonitor> contactMonitor = source.contactMonitor(listedUri);
    QVERIFY(qobject_cast<DefaultContactMonitor *>(contactMonitor.data()));
    QCOMPARE(TestContact::nameOf(contactMonitor->contact()), QStringLiteral("Ann"));
    QCOMPARE(source.allContactsMonitorsCreated, 1);

    QSharedPointer<AllContactsMonitor> allContacts = source.allContactsMonitor();
    const QPointer<AllContactsMonitor> watch = allContacts.data();
    allContacts.reset();
    QVERIFY(watch);
    // The shared pointer returned here is a temporary that is gone after the comparison, so
    // contactMonitor is the sole holder again when it is reset below.
    QCOMPARE(source.allContactsMonitor().data(), watch.data());
    QCOMPARE(source.allContactsMonitorsCreated, 1);

    contactMonitor.reset();
    QVERIFY(!watch);
    QVERIFY(source.allContactsMonitor());
    QCOMPARE(source.allContactsMonitorsCreated, 2);
}

void BasePersonsDataSourceTest::failedCreationRetried_data()
{
    QTest::addColumn<bool>("askForContact");
    QTest::addColumn<bool>("ownContactMonitors");
    QTest::addColumn<bool>("failAllContactsMonitor");
    QTest::addColumn<bool>("failContactMonitor");

    QTest::newRow("all-contacts monitor") << false << false << true << false;
    QTest::newRow("contact monitor of the source") << true << true << false << true;
    // Creating the contact monitor is not itself set to fail here; the null result comes from the
    // missing all-contacts monitor.
    QTest::newRow("default contact monitor without all-contacts monitor") << true << false << true << false;
}

void BasePersonsDataSourceTest::failedCreationRetried()
{
    QFETCH(bool, askForContact);
    QFETCH(bool, ownContactMonitors);
    QFETCH(bool, failAllContactsMonitor);
    QFETCH(bool, failContactMonitor);

    TestDataSource source(ownContactMonitors);
    const auto ask = [&]() -> QSharedPointer<QObject> {
        if (askForContact) {
            return source.contactMonitor(listedUri);
        }
        return source.allContactsMonitor();
    };
    // Adds up both counters because one request for a default contact monitor can raise both; two
    // failed requests therefore give at least 2, not exactly 2.
    const auto creations = [&source] {
        return source.allContactsMonitorsCreated + source.contactMonitorsCreated;
    };

    source.failAllContactsMonitor = failAllContactsMonitor;
    source.failContactMonitor = failContactMonitor;
    QVERIFY(!ask());
    // Asking a second time shows that a failure is not remembered: each request has to try the
    // creation again.
    QVERIFY(!ask());
    const int failedCreations = creations();
    QVERIFY(failedCreations >= 2);

    source.failAllContactsMonitor = false;
    source.failContactMonitor = false;
    const QSharedPointer<QObject> monitor = ask();
    QVERIFY(monitor);
    QVERIFY(creations() > failedCreations);
    QCOMPARE(ask(), monitor);
}

QTEST_GUILESS_MAIN(BasePersonsDataSourceTest)

#include "tst_basepersonsdatasource.moc"
