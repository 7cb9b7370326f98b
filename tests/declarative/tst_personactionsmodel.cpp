// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personactionsmodel.h"

#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleWidgets/personactions.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testobjectcounter.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QMetaProperty>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <memory>

using namespace Orvel;

class PersonActionsModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAreThePluginsActions_data();
    void rowsAreThePluginsActions();
    void otherRolesAndIndexesAreInvalid_data();
    void otherRolesAndIndexesAreInvalid();
    void roleNames();
    void triggersTheActionOfARow();
    void rowsOutsideTheModelTriggerNothing_data();
    void rowsOutsideTheModelTriggerNothing();
    void settingTheSameUriChangesNothing();
    void changingTheUriReplacesThePerson();
    void quickSuccessionLeavesOneLookUp();
    void changesOfThePersonResetWithoutPersonChanged();
    void everyResetNotifiesTheCount();
    void refreshesDeleteEarlierActionsAfterTheReset();
    void manyRefreshesLeaveNothingBehind();

private:
    void changeAnn();

    TestContactStore *m_store = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<PersonActionsModel> m_model;
    // Watches m_model and is declared after it, so it is destroyed first even without the explicit
    // order in cleanup().
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void PersonActionsModelTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // An icon theme that has the chat plugin's icon, so that the icon keeps its name.
    QDir themes(m_dir.path());
    // The directory has to match the Directories entry in index.theme, and the image file has to
    // carry the icon's name, im-user.
    QVERIFY(themes.mkpath(QStringLiteral("icons/test/16x16")));
    QFile index(themes.filePath(QStringLiteral("icons/test/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Test\nDirectories=16x16\n\n[16x16]\nSize=16\n");
    index.close();
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    QVERIFY(icon.save(themes.filePath(QStringLiteral("icons/test/16x16/im-user.png"))));
    // Set before any model exists, so that the theme is in place when the plugins make their
    // actions.
    QIcon::setThemeSearchPaths({themes.filePath(QStringLiteral("icons"))});
    QIcon::setThemeName(QStringLiteral("test"));

    // The path comes with the first call of instance(), the contacts go in before the fetch is
    // reported finished, and the merge needs both of its contacts present.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    m_store = source->store();
    m_store->addContact(QStringLiteral("test:ann"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    m_store->addContact(QStringLiteral("test:ann2"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    m_store->addContact(QStringLiteral("test:bob"), {{AbstractContact::NameProperty, QStringLiteral("Bob")}});
    m_store->finishInitialFetch(true);
    QVERIFY(dissolveStoredPersons());
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}), QStringLiteral("orvel://1"));
}

// Runs before each data row too, so that no row starts with the uri of the one before. The tester
// checks the model when it signals a change and reports a broken rule as a failure of the running
// test.
void PersonActionsModelTest::init()
{
    m_model = std::make_unique<PersonActionsModel>();
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void PersonActionsModelTest::cleanup()
{
    m_tester.reset();
    m_model.reset();
}

void PersonActionsModelTest::changeAnn()
{
    QVERIFY(m_store->changeContact(QStringLiteral("test:ann2"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}}));
}

void PersonActionsModelTest::rowsAreThePluginsActions_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("name");

    QTest::newRow("person") << QStringLiteral("orvel://1") << QStringLiteral("Ann");
    QTest::newRow("contact of a person") << QStringLiteral("test:ann") << QStringLiteral("Ann");
    QTest::newRow("lone contact") << QStringLiteral("test:bob") << QStringLiteral("Bob");
    // No source knows this contact, but the plugins still give four actions, with an empty name in
    // their texts.
    QTest::newRow("unknown contact") << QStringLiteral("nosource:x") << QString();
}

void PersonActionsModelTest::rowsAreThePluginsActions()
{
    QFETCH(QString, uri);
    QFETCH(QString, name);

    m_model->setPersonUri(uri);
    QCOMPARE(m_model->personUri(), uri);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->property("count").toInt(), 4);
    // With an empty name the space remains, so the first text is then "Chat with" and a space.
    const QString suffix = QLatin1Char(' ') + name;
    const QStringList texts{QStringLiteral("Chat with") + suffix, QStringLiteral("Call") + suffix, QStringLiteral("Mail") + suffix,
                            QStringLiteral("Look up")};
    // The last action has no type, so its role must give an invalid QVariant rather than some
    // number.
    const QVariantList types{TextChatAction, AudioCallAction, SendEmailAction, QVariant()};
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = m_model->index(row);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), texts.at(row));
        QCOMPARE(index.data(PersonActionsModel::ActionTypeRole), types.at(row));
        auto *const action = qobject_cast<QAction *>(index.data(PersonActionsModel::ActionRole).value<QObject *>());
        QVERIFY(action);
        QCOMPARE(action->text(), texts.at(row));
        // As a child of the model the action is deleted with it at the latest, whichever plugin
        // made it.
        QCOMPARE(action->parent(), m_model.get());
        QCOMPARE(index.data(Qt::DecorationRole).userType(), qMetaTypeId<QIcon>());
        QCOMPARE(index.data(PersonActionsModel::IconNameRole).toString(), action->icon().name());
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), action->toolTip());
    }
    const QModelIndex chat = m_model->index(0);
    QCOMPARE(chat.data(PersonActionsModel::IconNameRole).toString(), QStringLiteral("im-user"));
    QCOMPARE(chat.data(Qt::ToolTipRole).toString(), QStringLiteral("Start a chat"));
    QCOMPARE(m_model->index(3).data(PersonActionsModel::IconNameRole).toString(), QString());
}

void PersonActionsModelTest::otherRolesAndIndexesAreInvalid_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");

    QTest::newRow("edit role") << 0 << int(Qt::EditRole);
    QTest::newRow("status tip role") << 0 << int(Qt::StatusTipRole);
    // The model's own roles begin at UserRole + 1, so UserRole itself gives nothing.
    QTest::newRow("user role") << 0 << int(Qt::UserRole);
    QTest::newRow("after the action type role") << 0 << int(PersonActionsModel::ActionTypeRole + 1);
    QTest::newRow("negative role") << 0 << -1;
    QTest::newRow("no such row") << 4 << int(Qt::DisplayRole);
}

void PersonActionsModelTest::otherRolesAndIndexesAreInvalid()
{
    QFETCH(int, row);
    QFETCH(int, role);

    m_model->setPersonUri(QStringLiteral("orvel://1"));
    QVERIFY(!m_model->data(m_model->index(row), role).isValid());
    QVERIFY(!m_model->data(QModelIndex(), Qt::DisplayRole).isValid());
    // The model is a flat list, so a row has no rows below it.
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0);
}

void PersonActionsModelTest::roleNames()
{
    const QHash<int, QByteArray> roles = m_model->roleNames();
    // The first six are the defaults of QAbstractItemModel and the last three are the model's own.
    // QML delegates use these names, so an override that dropped the defaults would take display
    // and toolTip away from them. The names edit and statusTip stay although data() gives nothing
    // for those roles.
    const QHash<int, QByteArray> expected{{Qt::DisplayRole, "display"},         {Qt::DecorationRole, "decoration"},
                                          {Qt::EditRole, "edit"},               {Qt::ToolTipRole, "toolTip"},
                                          {Qt::StatusTipRole, "statusTip"},     {Qt::WhatsThisRole, "whatsThis"},
                                          {Qt::UserRole + 1, "iconName"},       {Qt::UserRole + 2, "action"},
                                          {Qt::UserRole + 3, "actionType"}};
    QCOMPARE(roles, expected);
}

void PersonActionsModelTest::triggersTheActionOfARow()
{
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        auto *const action = m_model->index(row).data(PersonActionsModel::ActionRole).value<QObject *>();
        spies.append(std::make_shared<QSignalSpy>(action, SIGNAL(triggered(bool))));
    }
    // Called by name, as QML does, so this also checks that the method is known to the meta-object
    // system.
    QMetaObject::invokeMethod(m_model.get(), "triggerAction", Q_ARG(int, 2));
    // Row 2 is the mail action; the other three must stay at 0.
    for (int row = 0; row < spies.size(); ++row) {
        QCOMPARE(spies.at(row)->count(), row == 2 ? 1 : 0);
    }
}

void PersonActionsModelTest::rowsOutsideTheModelTriggerNothing_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("row");

    QTest::newRow("-1") << QStringLiteral("orvel://1") << -1;
    QTest::newRow("count") << QStringLiteral("orvel://1") << 4;
    QTest::newRow("after count") << QStringLiteral("orvel://1") << 5;
    QTest::newRow("smallest int") << QStringLiteral("orvel://1") << INT_MIN;
    QTest::newRow("largest int") << QStringLiteral("orvel://1") << INT_MAX;
    // Without a person there are no rows, so 0 is already outside.
    QTest::newRow("0 without person") << QString() << 0;
}

void PersonActionsModelTest::rowsOutsideTheModelTriggerNothing()
{
    QFETCH(QString, uri);
    QFETCH(int, row);

    m_model->setPersonUri(uri);
    QList<std::shared_ptr<QSignalSpy>> spies;
    // The actions are taken from the children rather than the rows, so a wrongly triggered one is
    // noticed even if no row shows it.
    for (QAction *action : m_model->findChildren<QAction *>()) {
        spies.append(std::make_shared<QSignalSpy>(action, &QAction::triggered));
    }
    // For row 4 the text is "no action in row 4 . Actions available: 4". The space before the full
    // stop matches a debug stream, which puts one between its items, and the text has to match
    // exactly.
    const QByteArray warning = "no action in row " + QByteArray::number(row) + " . Actions available: " + QByteArray::number(m_model->rowCount());
    // Has to come before the call. The test also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, warning.constData());
    m_model->triggerAction(row);
    for (const std::shared_ptr<QSignalSpy> &spy : qAsConst(spies)) {
        QCOMPARE(spy->count(), 0);
    }
}

void PersonActionsModelTest::settingTheSameUriChangesNothing()
{
    QSignalSpy personChanged(m_model.get(), &PersonActionsModel::personChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->setPersonUri(QString());
    QCOMPARE(personChanged.count(), 0);
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    QCOMPARE(personChanged.count(), 1);
    QCOMPARE(reset.count(), 1);
}

void PersonActionsModelTest::changingTheUriReplacesThePerson()
{
    QSignalSpy personChanged(m_model.get(), &PersonActionsModel::personChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    const QPointer<PersonData> first = m_model->findChild<PersonData *>();
    QVERIFY(first);
    QCOMPARE(first->personUri(), QStringLiteral("orvel://1"));

    m_model->setPersonUri(QString());
    // The person data is deleted at once, unlike the actions, which wait for the event loop.
    QVERIFY(!first);
    QVERIFY(!m_model->findChild<PersonData *>());
    QCOMPARE(m_model->rowCount(), 0);

    m_model->setPersonUri(QStringLiteral("test:bob"));
    QCOMPARE(m_model->findChildren<PersonData *>().size(), 1);
    QCOMPARE(m_model->index(0).data().toString(), QStringLiteral("Chat with Bob"));
    // One signal and one reset for each of the three uris set, the empty one included.
    QCOMPARE(personChanged.count(), 3);
    QCOMPARE(reset.count(), 3);
}

void PersonActionsModelTest::quickSuccessionLeavesOneLookUp()
{
    QSignalSpy personChanged(m_model.get(), &PersonActionsModel::personChanged);
    // test:bob comes twice in a row, so one of the six settings in a round changes nothing. The
    // first uri of a round differs from the last of the round before, which gives 20 * 5 = 100
    // changes.
    const QStringList uris{QStringLiteral("orvel://1"), QString(), QStringLiteral("test:bob"), QStringLiteral("test:bob"),
                           QStringLiteral("garbage"), QStringLiteral("test:ann2")};
    for (int round = 0; round < 20; ++round) {
        for (const QString &uri : uris) {
            m_model->setPersonUri(uri);
        }
    }
    QCOMPARE(personChanged.count(), 20 * (uris.size() - 1));
    // No event loop runs inside the test, so the objects of the earlier look-ups pile up until
    // this call deletes them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The person data, the four actions and the two plugin objects that made them.
    QCOMPARE(m_model->children().size(), 7);
    QCOMPARE(m_model->findChildren<PersonData *>().size(), 1);
    QCOMPARE(m_model->rowCount(), 4);
    QCOMPARE(m_model->index(1).data().toString(), QStringLiteral("Call Ann"));
}

void PersonActionsModelTest::changesOfThePersonResetWithoutPersonChanged()
{
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    QSignalSpy personChanged(m_model.get(), &PersonActionsModel::personChanged);
    QSignalSpy aboutToReset(m_model.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    changeAnn();
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(personChanged.count(), 0);
    QCOMPARE(m_model->rowCount(), 4);
}

void PersonActionsModelTest::everyResetNotifiesTheCount()
{
    QSignalSpy countChanged(m_model.get(), &PersonActionsModel::countChanged);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    // The count is read again by each handler of the notification, after the reset.
    QList<int> countsNotified;
    connect(m_model.get(), &PersonActionsModel::countChanged, this, [this, &countsNotified] {
        countsNotified.append(m_model->property("count").toInt());
    });
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    changeAnn();
    changeAnn();
    m_model->setPersonUri(QString());
    // One for each setting of the uri and one for each changeAnn(). The count stays at 4 during
    // the two refreshes and is still notified.
    QCOMPARE(reset.count(), 4);
    QCOMPARE(countChanged.count(), reset.count());
    QCOMPARE(countsNotified, (QList<int>{4, 4, 4, 0}));
    const QMetaProperty count = m_model->metaObject()->property(m_model->metaObject()->indexOfProperty("count"));
    QCOMPARE(count.notifySignal().name(), QByteArray("countChanged"));
}

void PersonActionsModelTest::refreshesDeleteEarlierActionsAfterTheReset()
{
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    QList<QPointer<QObject>> children;
    for (QObject *child : m_model->children()) {
        children.append(child);
    }
    QList<QPointer<QObject>> earlier;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        earlier.append(m_model->index(row).data(PersonActionsModel::ActionRole).value<QObject *>());
    }
    // Held by a view during the reset, and still there once it is over.
    QPointer<QObject> heldDuringReset;
    // The handler captures local variables by reference, so the connection is cut before the later
    // resets.
    const QMetaObject::Connection holder = connect(m_model.get(), &QAbstractItemModel::modelReset, this, [&] {
        heldDuringReset = earlier.first();
    });
    changeAnn();
    disconnect(holder);
    QVERIFY(heldDuringReset);
    for (const QPointer<QObject> &action : qAsConst(earlier)) {
        QVERIFY(action);
    }
    // Four new actions and the four earlier ones, whose deletion is still pending.
    QCOMPARE(m_model->findChildren<QAction *>().size(), 8);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QObject> &action : qAsConst(earlier)) {
        QVERIFY(!action);
    }
    // Only the person data outlives the refresh; the plugin objects go with the actions.
    const PersonData *const person = m_model->findChild<PersonData *>();
    QVERIFY(person);
    for (const QPointer<QObject> &child : qAsConst(children)) {
        // A deleted child is null and so differs from person; the person data is neither. The two
        // sides agree for each child only if nothing but the person data survived.
        QCOMPARE(child.isNull(), child.data() != person);
    }
    QCOMPARE(m_model->findChildren<QAction *>().size(), 4);
    QCOMPARE(m_model->index(0).data().toString(), QStringLiteral("Chat with Ann"));

    // Emptying the model deletes its actions as well.
    const QPointer<QObject> current = m_model->index(0).data(PersonActionsModel::ActionRole).value<QObject *>();
    m_model->setPersonUri(QString());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!current);
    QVERIFY(m_model->children().isEmpty());
}

void PersonActionsModelTest::manyRefreshesLeaveNothingBehind()
{
    const TestObjectCounter counter;
    // The plugin of another interface warns at every look-up.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.coreaddons.warning=false"));
    m_model->setPersonUri(QStringLiteral("orvel://1"));
    // One refresh and one clean-up come before the first count, so that objects made only once
    // don't look like leaks.
    changeAnn();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const long long before = counter.liveObjects();
    // Makes 10000 refreshes in batches of 100. Deleting after each batch limits the waiting
    // objects to those of 100 refreshes, and the count must be back at its starting value every
    // time.
    for (int batch = 0; batch < 100; ++batch) {
        for (int refresh = 0; refresh < 100; ++refresh) {
            changeAnn();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(counter.liveObjects(), before);
    }
    // The rules apply to the whole process, so they are cleared again.
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(m_model->rowCount(), 4);
}

// Creates the application object that icons and actions need before the tests run.
QTEST_MAIN(PersonActionsModelTest)

#include "tst_personactionsmodel.moc"
