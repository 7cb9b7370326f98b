// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testeditabledatasource.h"
#include "testmodelevents.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Orvel;

// The test data source loaded as a real plugin from "orvel/datasource".
class PersonsModelPluginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void modelAndPersonDataUseThePluginSource();

private:
    // A member rather than a local, so the directory outlives initTestCase() and is deleted only
    // with the test object.
    QTemporaryDir m_dir;
};

void PersonsModelPluginTest::initTestCase()
{
    // Redirects QStandardPaths' writable locations to test directories, keeping the user's own
    // files out of the run.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
}

void PersonsModelPluginTest::modelAndPersonDataUseThePluginSource()
{
    PersonsModel model;
    // Attached before any change, so an inconsistent model signal aborts the run at the point
    // where it happens.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TestModelEvents events(&model);
    QSignalSpy initialized(&model, &PersonsModel::modelInitialized);
    // Both rows must be there before the event loop runs; modelInitialized is still to come, as
    // the wait below needs a new emission.
    QCOMPARE(TestModelEvents::layout(&model), (QStringList{QStringLiteral("testplugin:alice[Alice]"), QStringLiteral("testplugin:bob[Bob]")}));
    QVERIFY(initialized.wait(10000));
    QCOMPARE(initialized.first().first().toBool(), true);

    // The cast gives null for a source of another type, so the check must precede source->store().
    auto *const source = dynamic_cast<TestEditableDataSource *>(PersonPluginManager::dataSource(QStringLiteral("testplugin")));
    QVERIFY(source);
    const PersonData alice(QStringLiteral("testplugin:alice"));
    QSignalSpy aliceChanged(&alice, &PersonData::dataChanged);
    QCOMPARE(alice.name(), QStringLiteral("Alice"));
    QVERIFY(alice.isEditable());

    QVERIFY(source->store()->changeContact(QStringLiteral("testplugin:alice"), {{AbstractContact::NameProperty, QStringLiteral("Alicia")}}));
    // No event loop runs in between, so the rename must arrive synchronously, and exactly once.
    QCOMPARE(aliceChanged.count(), 1);
    QCOMPARE(alice.name(), QStringLiteral("Alicia"));
    QCOMPARE(model.indexForPersonUri(QStringLiteral("testplugin:alice")).data().toString(), QStringLiteral("Alicia"));

    // Drops what was recorded up to the rename, so the next take() shows the addition alone.
    events.take();
    QVERIFY(PersonPluginManager::addContact({{AbstractContact::NameProperty, QStringLiteral("carol")}}));
    QCOMPARE(events.take(), QStringList{QStringLiteral("+row testplugin:carol")});
    QVERIFY(PersonPluginManager::deleteContact(QStringLiteral("testplugin:carol")));
    // The order matters: the contact's child entry goes first, then its row.
    QCOMPARE(events.take(), (QStringList{QStringLiteral("-child testplugin:carol carol"), QStringLiteral("-row testplugin:carol")}));
}

QTEST_MAIN(PersonsModelPluginTest)

#include "tst_personsmodelplugin.moc"
