// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/global.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmodelevents.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Orvel;

// Enough events that deliveries overlap with the worker still emitting.
static const int s_contactCount = 400;

static QString uriOf(int number)
{
    return QStringLiteral("src:%1").arg(number);
}

static QVariantMap propertiesOf(int number, int version)
{
    return {{AbstractContact::NameProperty, QStringLiteral("%1 v%2").arg(number).arg(version)}};
}

// A source whose monitor lives in a worker thread and emits from there, while the model,
// its tester and a PersonData receive everything in the main thread.
class PersonsModelThreadsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void followsASourceInAnotherThread();
    void contactFromAnotherThreadIsARowWhenItArrives();

private:
    QTemporaryDir m_dir;
    QThread m_worker;
    QObject *m_workerContext = nullptr;
};

void PersonsModelThreadsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    m_worker.start();
    m_workerContext = new QObject;
    m_workerContext->moveToThread(&m_worker);
}

void PersonsModelThreadsTest::cleanupTestCase()
{
    m_workerContext->deleteLater();
    m_worker.quit();
    QVERIFY(m_worker.wait());
}

void PersonsModelThreadsTest::followsASourceInAnotherThread()
{
    auto *const source = new TestDataSource(QStringLiteral("src"));
    TestContactStore *const store = source->store();
    store->setMonitorThread(&m_worker);
    PersonPluginManager::addDataSource(source->dataSourceId(), source);
    QCOMPARE(mergeContacts({uriOf(1), uriOf(2)}), QStringLiteral("orvel://1"));

    auto *const model = new PersonsModel;
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    QSignalSpy initialized(model, &PersonsModel::modelInitialized);
    auto *const followed = new PersonData(uriOf(21), model);
    QSignalSpy followedChanged(followed, &PersonData::dataChanged);

    // The worker adds every contact, changes every third and every fifth and removes
    // every seventh, then ends its initial fetch. A contact that crossed to another
    // thread is not changed in place: readers there would see the change before its
    // announcement. Each change is a new object.
    QMetaObject::invokeMethod(m_workerContext, [store] {
        for (int i = 0; i < s_contactCount; ++i) {
            store->addContact(uriOf(i), propertiesOf(i, 0));
        }
        for (int i = 0; i < s_contactCount; ++i) {
            if (i % 3 == 0) {
                store->replaceContact(uriOf(i), propertiesOf(i, 1));
            }
            if (i % 5 == 0) {
                store->replaceContact(uriOf(i), propertiesOf(i, 2));
            }
            if (i % 7 == 0) {
                store->removeContact(uriOf(i));
            }
        }
        store->finishInitialFetch(true);
    });
    // Meanwhile the main thread merges and unmerges, before and after the contacts arrive.
    for (int i = 10; i + 1 < s_contactCount; i += 20) {
        mergeContacts({uriOf(i), uriOf(i + 1)});
        QCoreApplication::processEvents();
    }
    QVERIFY(unmergeContact(uriOf(10)));
    QVERIFY(unmergeContact(QStringLiteral("orvel://1")));

    // It may have come already while the main thread merged.
    QVERIFY(!initialized.isEmpty() || initialized.wait(60000));
    QCOMPARE(initialized.count(), 1);
    QCOMPARE(initialized.first().first().toBool(), true);

    // Contact 21: added, changed, removed; all three announced.
    QCOMPARE(followedChanged.count(), 3);
    QVERIFY(followed->contactUris().isEmpty());

    // The model holds what a model loaded now from the same state holds.
    PersonsModel fresh;
    const QAbstractItemModelTester freshTester(&fresh, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The live model appends late contacts, a freshly loaded one sorts them.
    QCOMPARE(TestModelEvents::layout(model, TestModelEvents::Sorted), TestModelEvents::layout(&fresh, TestModelEvents::Sorted));
    QCOMPARE(model->rowCount(), fresh.rowCount());
    const QModelIndex replaced = model->indexForPersonUri(uriOf(25));
    QCOMPARE(replaced.data().toString(), QStringLiteral("25 v2"));
    const QModelIndex changed = model->indexForPersonUri(uriOf(3));
    QCOMPARE(changed.data().toString(), QStringLiteral("3 v1"));

    delete model;
}

void PersonsModelThreadsTest::contactFromAnotherThreadIsARowWhenItArrives()
{
    auto *const source = new TestDataSource(QStringLiteral("far"));
    TestContactStore *const store = source->store();
    store->setMonitorThread(&m_worker);
    store->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    PersonsModel model;
    const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    QVERIFY(initialized.wait(60000));

    // Connected after the model, so each announcement reaches this receiver right after
    // the model's own delivery of it, in the same thread.
    QStringList shownOnArrival;
    QObject receiver;
    connect(source->allContactsMonitor().data(), &AllContactsMonitor::contactAdded, &receiver, [&model, &shownOnArrival](const QString &uri) {
        shownOnArrival.append(model.indexForPersonUri(uri).isValid() ? uri : QStringLiteral("not yet: ") + uri);
    });
    QMetaObject::invokeMethod(m_workerContext, [store] {
        store->addContact(QStringLiteral("far:a"), propertiesOf(1, 0));
    });
    QTRY_VERIFY_WITH_TIMEOUT(!shownOnArrival.isEmpty(), 60000);
    QCOMPARE(shownOnArrival, QStringList{QStringLiteral("far:a")});
    QCOMPARE(model.rowCount(), 1);
}

QTEST_MAIN(PersonsModelThreadsTest)

#include "tst_personsmodelthreads.moc"
