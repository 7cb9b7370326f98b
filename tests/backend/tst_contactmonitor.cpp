// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/contactmonitor.h>
#include <LumoPeopleBackend/defaultcontactmonitor.h>
#include "testallcontactsmonitor.h"
#include "testcontact.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <memory>

using namespace Orvel;

namespace
{
// Checks the monitor for all contacts, the monitor for one contact, and the default monitor that
// links them. A DefaultContactMonitor follows one URI of an AllContactsMonitor: it takes the
// contact from the listing when it is made or when a fetch ends, and from added, changed and
// removed notifications. The tests drive a TestAllContactsMonitor, then look at the contact and
// count contactChanged. Its list() fills the listing without announcing the contact, so it matters
// whether that happens before or after the default monitor is made.
const QString monitoredUri = QStringLiteral("test:1");
const QString otherUri = QStringLiteral("test:2");
}

class ContactMonitorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void freshAllContactsMonitorHasNothing();
    void initialFetchFlagsSetBeforeSignal_data();
    void initialFetchFlagsSetBeforeSignal();
    void everySetContactIsAnnounced();
    void defaultMonitorStartsFromListing_data();
    void defaultMonitorStartsFromListing();
    void defaultMonitorTakesItsContactFromTheFirstListing_data();
    void defaultMonitorTakesItsContactFromTheFirstListing();
    void defaultMonitorFollowsItsUri_data();
    void defaultMonitorFollowsItsUri();
    void defaultMonitorHoldsAllContactsMonitor_data();
    void defaultMonitorHoldsAllContactsMonitor();
    void defaultMonitorWithoutAllContactsMonitor();
    void defaultMonitorFedFromAnotherThread();
};

void ContactMonitorTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void ContactMonitorTest::freshAllContactsMonitorHasNothing()
{
    AllContactsMonitor monitor;
    // Before any report the success flag reads false as well, so only isInitialFetchComplete()
    // tells a pending fetch from a failed one.
    QVERIFY(!monitor.isInitialFetchComplete());
    QVERIFY(!monitor.initialFetchSuccess());
    QVERIFY(monitor.contacts().isEmpty());
}

void ContactMonitorTest::initialFetchFlagsSetBeforeSignal_data()
{
    QTest::addColumn<QList<bool>>("reports");

    QTest::newRow("success") << QList<bool>{true};
    QTest::newRow("failure") << QList<bool>{false};
    QTest::newRow("failure, then success") << QList<bool>{false, true};
    QTest::newRow("success, then failure") << QList<bool>{true, false};
}

// Late consumers read the flags instead of waiting, so receivers of the signal must
// already see them; a repeated report sets and announces them again.
void ContactMonitorTest::initialFetchFlagsSetBeforeSignal()
{
    QFETCH(QList<bool>, reports);

    TestAllContactsMonitor monitor;
    QList<bool> completeSeen;
    QList<bool> successSeen;
    QList<bool> arguments;
    // Sender and receiver live in the same thread, so the lambda runs inside the emission and
    // records the flags as a receiver sees them at that moment.
    connect(&monitor, &AllContactsMonitor::initialFetchComplete, this, [&](bool success) {
        completeSeen << monitor.isInitialFetchComplete();
        successSeen << monitor.initialFetchSuccess();
        arguments << success;
    });

    for (bool success : qAsConst(reports)) {
        monitor.finishInitialFetch(success);
    }

    QCOMPARE(arguments, reports);
    QCOMPARE(successSeen, reports);
    // The fetch counts as complete after a failure too: the reports {false, true} must give {true,
    // true} here, while successSeen follows the reports.
    QCOMPARE(completeSeen, QVector<bool>(reports.size(), true).toList());
    QCOMPARE(monitor.initialFetchSuccess(), reports.last());
}

void ContactMonitorTest::everySetContactIsAnnounced()
{
    // Counts the destruction of Ann, which lets the test prove that the monitor gives up a contact
    // it has replaced.
    QAtomicInt annDestroyed;
    AbstractContact::Ptr ann = TestContact::named(QStringLiteral("Ann"), &annDestroyed);
    const AbstractContact::Ptr bob = TestContact::named(QStringLiteral("Bob"));

    ContactMonitor monitor(monitoredUri);
    QCOMPARE(monitor.contactUri(), monitoredUri);
    QVERIFY(!monitor.contact());
    QSignalSpy spy(&monitor, &ContactMonitor::contactChanged);

    monitor.setContact(ann);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(monitor.contact(), ann);

    // A contact changed in place is reported by setting the same pointer again.
    monitor.setContact(ann);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(monitor.contact(), ann);
    // One reference is held by ann and one by the monitor; setting the same pointer twice must not
    // leave an extra one behind.
    QCOMPARE(ann->ref.loadRelaxed(), 2);

    monitor.setContact(bob);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(monitor.contact(), bob);
    // The monitor let go of Ann when Bob was set, so this drops the last reference and the contact
    // is destroyed.
    ann.reset();
    QCOMPARE(annDestroyed.loadRelaxed(), 1);

    // A null pointer is a valid value: it clears the contact and is announced like any other.
    monitor.setContact(AbstractContact::Ptr());
    QCOMPARE(spy.count(), 4);
    QVERIFY(!monitor.contact());
}

void ContactMonitorTest::defaultMonitorStartsFromListing_data()
{
    QTest::addColumn<QString>("listedUri");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("listed uri") << monitoredUri << QStringLiteral("Ann");
    QTest::newRow("other uri listed") << otherUri << QString();
    // "test:1" becomes "TEST:1" and must not match, because URIs are compared with regard to case.
    QTest::newRow("uri differing in case") << monitoredUri.toUpper() << QString();
}

void ContactMonitorTest::defaultMonitorStartsFromListing()
{
    QFETCH(QString, listedUri);
    QFETCH(QString, expectedName);

    const auto allContacts = QSharedPointer<TestAllContactsMonitor>::create();
    // The contact is listed before the monitor is made and no signal follows, so the constructor
    // itself has to look it up.
    allContacts->list(listedUri, TestContact::named(QStringLiteral("Ann")));

    const DefaultContactMonitor monitor(monitoredUri, allContacts);
    QCOMPARE(monitor.contactUri(), monitoredUri);
    QCOMPARE(TestContact::nameOf(monitor.contact()), expectedName);
}

void ContactMonitorTest::defaultMonitorTakesItsContactFromTheFirstListing_data()
{
    QTest::addColumn<QString>("listedUri");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("changes");

    QTest::newRow("listed uri") << monitoredUri << QStringLiteral("Ann") << 1;
    QTest::newRow("other uri listed") << otherUri << QString() << 0;
}

void ContactMonitorTest::defaultMonitorTakesItsContactFromTheFirstListing()
{
    QFETCH(QString, listedUri);
    QFETCH(QString, expectedName);
    QFETCH(int, changes);

    // Made before the source has listed anything; the listing comes with the fetch's end
    // alone, without an announcement of each contact.
    const auto allContacts = QSharedPointer<TestAllContactsMonitor>::create();
    const DefaultContactMonitor monitor(monitoredUri, allContacts);
    QVERIFY(!monitor.contact());
    QSignalSpy changed(&monitor, &ContactMonitor::contactChanged);
    allContacts->list(listedUri, TestContact::named(QStringLiteral("Ann")));
    allContacts->finishInitialFetch(true);
    QCOMPARE(TestContact::nameOf(monitor.contact()), expectedName);
    QCOMPARE(changed.count(), changes);

    // A later end of a fetch that lists the same contact announces nothing new.
    allContacts->finishInitialFetch(true);
    // The spy is not cleared in between, so this is the total for both fetch ends: 1 stays 1 and 0
    // stays 0.
    QCOMPARE(changed.count(), changes);
}

void ContactMonitorTest::defaultMonitorFollowsItsUri_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QString>("notification");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<int>("expectedSignals");

    // A listed monitor starts with "old"; notifications carry "new", "changed in place"
    // carries the old pointer again.
    QTest::newRow("added") << false << "added" << monitoredUri << "new" << 1;
    QTest::newRow("changed") << true << "changed" << monitoredUri << "new" << 1;
    QTest::newRow("changed in place") << true << "changed in place" << monitoredUri << "old" << 1;
    QTest::newRow("removed") << true << "removed" << monitoredUri << QString() << 1;
    // A removal of the monitored URI is announced even if no contact was there, so receivers
    // cannot take the signal as proof that the contact differs.
    QTest::newRow("removed while absent") << false << "removed" << monitoredUri << QString() << 1;
    QTest::newRow("other uri added") << false << "added" << otherUri << QString() << 0;
    QTest::newRow("other uri changed") << true << "changed" << otherUri << "old" << 0;
    QTest::newRow("other uri removed") << true << "removed" << otherUri << "old" << 0;
    // "test:10" begins with the monitored "test:1", and in the next row "test:" is the beginning
    // of it; URIs have to match as a whole, not by prefix.
    QTest::newRow("longer uri added") << false << "added" << QStringLiteral("test:10") << QString() << 0;
    QTest::newRow("uri prefix removed") << true << "removed" << QStringLiteral("test:") << "old" << 0;
}

void ContactMonitorTest::defaultMonitorFollowsItsUri()
{
    QFETCH(bool, listed);
    QFETCH(QString, notification);
    QFETCH(QString, uri);
    QFETCH(QString, expectedName);
    QFETCH(int, expectedSignals);

    const AbstractContact::Ptr old = TestContact::named(QStringLiteral("old"));
    const auto allContacts = QSharedPointer<TestAllContactsMonitor>::create();
    if (listed) {
        allContacts->list(monitoredUri, old);
    }
    DefaultContactMonitor monitor(monitoredUri, allContacts);
    // The spy starts after construction, so the contact taken from the listing is not counted and
    // only the single notification below can raise the count.
    QSignalSpy spy(&monitor, &ContactMonitor::contactChanged);

    if (notification == QLatin1String("added")) {
        allContacts->add(uri, TestContact::named(QStringLiteral("new")));
    } else if (notification == QLatin1String("changed")) {
        allContacts->change(uri, TestContact::named(QStringLiteral("new")));
    } else if (notification == QLatin1String("changed in place")) {
        allContacts->change(uri, old);
    } else {
        allContacts->remove(uri);
    }

    // Everything lives in one thread, so the notification has been handled by the time the call
    // above returns and no waiting is needed.
    QCOMPARE(spy.count(), expectedSignals);
    QCOMPARE(TestContact::nameOf(monitor.contact()), expectedName);
}

void ContactMonitorTest::defaultMonitorHoldsAllContactsMonitor_data()
{
    QTest::addColumn<bool>("otherHolder");

    QTest::newRow("no other holder") << false;
    QTest::newRow("another holder") << true;
}

void ContactMonitorTest::defaultMonitorHoldsAllContactsMonitor()
{
    QFETCH(bool, otherHolder);

    QSharedPointer<AllContactsMonitor> allContacts(new TestAllContactsMonitor);
    const QPointer<AllContactsMonitor> watch = allContacts.data();
    auto monitor = std::make_unique<DefaultContactMonitor>(monitoredUri, allContacts);
    // Without another holder the monitor has the only reference from here on, so the all-contacts
    // monitor must live exactly as long as it does.
    if (!otherHolder) {
        allContacts.reset();
    }
    QVERIFY(watch);

    monitor.reset();
    // Still alive exactly when another holder remains: the destroyed monitor gives back its own
    // reference and nothing more.
    QCOMPARE(!watch.isNull(), otherHolder);
}

// Constructed by hand with nothing to follow, the monitor simply never has a contact.
void ContactMonitorTest::defaultMonitorWithoutAllContactsMonitor()
{
    // The constructor has to cope with a null pointer here, before it connects to the all-contacts
    // monitor or reads its listing.
    const DefaultContactMonitor monitor(monitoredUri, QSharedPointer<AllContactsMonitor>());
    QCOMPARE(monitor.contactUri(), monitoredUri);
    QVERIFY(!monitor.contact());
}

void ContactMonitorTest::defaultMonitorFedFromAnotherThread()
{
    // Atomic because the last reference to the contact may be dropped in either thread.
    QAtomicInt destroyed;
    auto allContacts = QSharedPointer<TestAllContactsMonitor>::create();
    auto monitor = std::make_unique<DefaultContactMonitor>(monitoredUri, allContacts);
    QSignalSpy spy(monitor.get(), &ContactMonitor::contactChanged);

    QThread *emittingThread = nullptr;
    // A direct connection runs the lambda in the thread that emits, wherever the context object
    // lives, so it shows that the signal really came from the worker.
    connect(
        allContacts.data(), &AllContactsMonitor::contactAdded, allContacts.data(),
        [&emittingThread] {
            emittingThread = QThread::currentThread();
        },
        Qt::DirectConnection);
    QThread *receivingThread = nullptr;
    connect(monitor.get(), &ContactMonitor::contactChanged, this, [&receivingThread] {
        receivingThread = QThread::currentThread();
    });

    QThread worker;
    // An object can only be moved away from the thread it lives in, so this is done here. The
    // default monitor stays behind, so notifications between the two are queued and carry copies
    // of the contact pointer.
    allContacts->moveToThread(&worker);
    worker.start();

    // The call only queues the function for the worker's event loop and returns, so its effect has
    // to be waited for.
    QMetaObject::invokeMethod(allContacts.data(), [&allContacts, &destroyed] {
        allContacts->add(monitoredUri, TestContact::named(QStringLiteral("Ann"), &destroyed));
    });
    // Keeps this thread's event loop running, which is what delivers the queued notification; a
    // plain QCOMPARE would look too early.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(TestContact::nameOf(monitor->contact()), QStringLiteral("Ann"));
    QCOMPARE(emittingThread, &worker);
    QCOMPARE(receivingThread, QThread::currentThread());

    QMetaObject::invokeMethod(allContacts.data(), [&allContacts] {
        allContacts->remove(monitoredUri);
    });
    QTRY_COMPARE(spy.count(), 2);
    QVERIFY(!monitor->contact());
    // The queued copies of the pointer were released too.
    QTRY_COMPARE(destroyed.loadRelaxed(), 1);

    // The thread must have ended before worker goes out of scope, as destroying a running QThread
    // is fatal. It also allows allContacts, which belongs to that thread, to be destroyed from
    // here afterwards.
    worker.quit();
    QVERIFY(worker.wait());
}

QTEST_GUILESS_MAIN(ContactMonitorTest)

#include "tst_contactmonitor.moc"
