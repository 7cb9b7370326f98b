// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleWidgets/personactions.h>

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testobjectcounter.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMetaEnum>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orvel;

namespace
{
QStringList s_debugMessages;
// Set by the log test when it installs the recorder, which calls it without a null check, so the
// recorder may only run while it is installed there.
QtMessageHandler s_previousHandler = nullptr;

// Keeps the debug messages of one logging category and hands every message on, kept or not, so
// that the test framework's own handling of messages goes on.
void recordDebugMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && qstrcmp(context.category, "lumo.people.widgets") == 0) {
        s_debugMessages.append(message);
    }
    s_previousHandler(type, context, message);
}
}

class PersonActionsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void actionTypeIsInTheNamespaceMetaObject();
    void actionsComeInPluginOrder_data();
    void actionsComeInPluginOrder();
    void logsEveryPluginItLoadsOrSkips();
    void actionsAndPluginsLiveWithTheParent();
    void withoutParentTheCallerOwnsTheActions();
    void manyCallsLeaveNothingBehind();

private:
    QTemporaryDir m_dir;
};

void PersonActionsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    source->store()->addContact(QStringLiteral("test:ann"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    source->store()->addContact(QStringLiteral("test:ann2"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    source->store()->finishInitialFetch(true);
    QVERIFY(dissolveStoredPersons());
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}), QStringLiteral("orvel://1"));
}

void PersonActionsTest::actionTypeIsInTheNamespaceMetaObject()
{
    QCOMPARE(Orvel::staticMetaObject.className(), "Orvel");
    // A missing enum gives index -1 and with it an invalid QMetaEnum, which the next check
    // catches.
    const QMetaEnum type = Orvel::staticMetaObject.enumerator(Orvel::staticMetaObject.indexOfEnumerator("ActionType"));
    QVERIFY(type.isValid());
    QCOMPARE(type.keyCount(), 6);
    const QList<QPair<const char *, int>> expected{{"TextChatAction", 0}, {"AudioCallAction", 1}, {"VideoCallAction", 2},
                                                   {"SendEmailAction", 3}, {"SendFileAction", 4}, {"OtherAction", 100}};
    // Both position and number are pinned: OtherAction is the sixth key, at index 5, but has the
    // value 100.
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(type.key(i), expected.at(i).first);
        QCOMPARE(type.value(i), expected.at(i).second);
    }
    QCOMPARE(QMetaEnum::fromType<ActionType>().keyToValue("OtherAction"), 100);
}

void PersonActionsTest::actionsComeInPluginOrder_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("name");

    QTest::newRow("person") << QStringLiteral("orvel://1") << QStringLiteral("Ann");
    QTest::newRow("contact of a person") << QStringLiteral("test:ann2") << QStringLiteral("Ann");
    // No name is known here, yet the actions still come; their texts end in the space that joins
    // verb and name, as in "Call ".
    QTest::newRow("unknown contact") << QStringLiteral("test:nobody") << QString();
}

void PersonActionsTest::actionsComeInPluginOrder()
{
    QFETCH(QString, uri);
    QFETCH(QString, name);

    QObject parent;
    const QList<QAction *> actions = actionsForPerson(uri, &parent);
    QStringList texts;
    QVariantList types;
    for (QAction *action : actions) {
        texts.append(action->text());
        types.append(action->property("actionType"));
    }
    const QString suffix = QLatin1Char(' ') + name;
    QCOMPARE(texts, (QStringList{QStringLiteral("Chat with") + suffix, QStringLiteral("Call") + suffix, QStringLiteral("Mail") + suffix,
                                 QStringLiteral("Look up")}));
    // The "Look up" action has neither a name in its text nor an "actionType" property, so reading
    // the property gives an invalid QVariant.
    QCOMPARE(types, (QVariantList{TextChatAction, AudioCallAction, SendEmailAction, QVariant()}));
}

void PersonActionsTest::logsEveryPluginItLoadsOrSkips()
{
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.widgets.debug=true"));
    s_debugMessages.clear();
    s_previousHandler = qInstallMessageHandler(recordDebugMessage);
    QObject parent;
    actionsForPerson(QStringLiteral("orvel://1"), &parent);
    // The old handler and filter rules come back before the first check, because a failing check
    // leaves the function at once and would leave the recorder installed for the later tests.
    qInstallMessageHandler(s_previousHandler);
    QLoggingCategory::setFilterRules(QString());

    // QT_PLUGIN_PATH is used whole as the start of each expected path, so it has to hold a single
    // directory, not a list.
    const QString dir = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")) + QStringLiteral("/orvel/actions/");
    QCOMPARE(s_debugMessages.size(), 4);
    QCOMPARE(s_debugMessages.at(0), QStringLiteral("found plugin \"%1\"").arg(dir + QStringLiteral("1_chatactions.so")));
    QCOMPARE(s_debugMessages.at(1), QStringLiteral("found plugin \"%1\"").arg(dir + QStringLiteral("2_callmailactions.so")));
    // Messages 2 and 3 are about plugins that are skipped: one fails to load over an undefined
    // symbol, the other loads but its object lacks the action interface.
    for (int i : {2, 3}) {
        QVERIFY2(s_debugMessages.at(i).startsWith(QStringLiteral("could not load plugin \"%1").arg(dir)), qPrintable(s_debugMessages.at(i)));
    }
    QVERIFY(s_debugMessages.at(2).contains(QLatin1String("lumoTestVariableDefinedNowhere")));
    QVERIFY(s_debugMessages.at(3).contains(QLatin1String("could not create a Orvel::AbstractPersonAction instance")));
}

void PersonActionsTest::actionsAndPluginsLiveWithTheParent()
{
    auto parent = std::make_unique<QObject>();
    const QList<QAction *> actions = actionsForPerson(QStringLiteral("orvel://1"), parent.get());
    QCOMPARE(actions.size(), 4);
    // A QPointer turns null when its object is destroyed, so the children can be checked after the
    // parent is gone without touching freed memory.
    QList<QPointer<QObject>> children;
    for (QObject *child : parent->children()) {
        children.append(child);
    }
    // Four actions and the two plugin objects that made them.
    QCOMPARE(children.size(), 6);
    for (QAction *action : actions) {
        QCOMPARE(action->parent(), parent.get());
    }
    parent.reset();
    for (const QPointer<QObject> &child : children) {
        QVERIFY(!child);
    }
}

void PersonActionsTest::withoutParentTheCallerOwnsTheActions()
{
    const TestObjectCounter counter;
    const long long before = counter.liveObjects();
    const QList<QAction *> actions = actionsForPerson(QStringLiteral("orvel://1"), nullptr);
    QCOMPARE(actions.size(), 4);
    for (QAction *action : actions) {
        QVERIFY(!action->parent());
    }
    // Growth by exactly the number of actions shows that no plugin object stays alive without a
    // parent to delete it.
    QCOMPARE(counter.liveObjects(), before + actions.size());
    qDeleteAll(actions);
    QCOMPARE(counter.liveObjects(), before);
}

void PersonActionsTest::manyCallsLeaveNothingBehind()
{
    const TestObjectCounter counter;
    // The first call loads the plugin libraries, which stay loaded.
    delete new QObject;
    std::unique_ptr<QObject> parent(new QObject);
    actionsForPerson(QStringLiteral("orvel://1"), parent.get());
    parent.reset();
    const long long before = counter.liveObjects();
    // The returned lists are dropped, since the actions belong to the parent. Each reset() deletes
    // the previous parent with its actions and plugin objects, so a single object leaked per call
    // would show as 10000 more.
    for (int i = 0; i < 10000; ++i) {
        parent.reset(new QObject);
        actionsForPerson(QStringLiteral("orvel://1"), parent.get());
    }
    // The last round's parent is still alive after the loop, while the count before it was taken
    // without one.
    parent.reset();
    QCOMPARE(counter.liveObjects(), before);
}

QTEST_MAIN(PersonActionsTest)

#include "tst_personactions.moc"
