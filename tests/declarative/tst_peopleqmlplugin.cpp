// SPDX-License-Identifier: LGPL-2.1-or-later
// The plugin as the QML engine loads it from the build tree's import directory.
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "testcontactstore.h"
#include "testeditabledatasource.h"

#include <QDir>
#include <QJsonObject>
#include <QMetaType>
#include <QPluginLoader>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Orvel;

namespace
{
// Tests the built QML plugin through real engines: its metadata, the image provider and singleton
// it gives to an engine, the types it registers, and the adding and deleting of contacts. create()
// turns QML text such as the one below into an object, and the import in it makes the engine load
// the plugin, so tests with an engine call it before they look for what the plugin provides. The
// functions in the text pass calls from C++ to the singleton, which must reach the editable source
// set up in initTestCase().
const QByteArray s_manager = "import QtQml 2.15\n"
                             "import org.vantor.people 1.0\n"
                             "QtObject {\n"
                             "    property QtObject manager: PersonPluginManager\n"
                             "    function add(properties) { return PersonPluginManager.addContact(properties) }\n"
                             "    function remove(uri) { return PersonPluginManager.deleteContact(uri) }\n"
                             "}\n";

// The component is gone on return, but the object lives on with the caller as its owner. It has to
// be destroyed before its engine, so callers declare the engine first. On an error the messages
// are printed and null is returned, which callers check.
std::unique_ptr<QObject> create(QQmlEngine *engine, const QByteArray &qml)
{
    QQmlComponent component(engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        qWarning() << component.errors();
    }
    return object;
}
}

class PeopleQmlPluginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void pluginMetaData();
    void everyEngineHasItsOwnProviderAndSingleton();
    void registersThePointerAndListTypes_data();
    void registersThePointerAndListTypes();
    void pluginManagerRefusesWhatNoSourceTakes_data();
    void pluginManagerRefusesWhatNoSourceTakes();

private:
    QString pluginFile() const;

    QTemporaryDir m_dir;
    TestContactStore *m_store = nullptr;
};

// The source is an editable one, so that contacts can be added and deleted through it. It starts
// with one contact, and each case of the manager test expects to find exactly that state.
void PeopleQmlPluginTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestEditableDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    m_store = source->store();
    m_store->addContact(QStringLiteral("test:ann"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    m_store->finishInitialFetch(true);
}

QString PeopleQmlPluginTest::pluginFile() const
{
    return QStringLiteral(LUMO_DECLARATIVE_PLUGIN_FILE);
}

void PeopleQmlPluginTest::pluginMetaData()
{
    QPluginLoader loader(pluginFile());
    // Read from the file without loading the library; instance() below is what loads it.
    const QJsonObject data = loader.metaData();
    QCOMPARE(data.value(QStringLiteral("IID")).toString(), QStringLiteral("org.qt-project.Qt.QQmlExtensionInterface"));
    QCOMPARE(data.value(QStringLiteral("className")).toString(), QStringLiteral("PeopleQMLPlugin"));
    QVERIFY(data.value(QStringLiteral("MetaData")).toObject().isEmpty());
    QObject *const plugin = loader.instance();
    QVERIFY2(plugin, qPrintable(loader.errorString()));
    QCOMPARE(plugin->metaObject()->className(), "PeopleQMLPlugin");
    // A second loader for the same file hands out the same root object instead of making another.
    QCOMPARE(QPluginLoader(pluginFile()).instance(), plugin);
}

void PeopleQmlPluginTest::everyEngineHasItsOwnProviderAndSingleton()
{
    QQmlEngine first;
    QQmlEngine second;
    const std::unique_ptr<QObject> a = create(&first, s_manager);
    const std::unique_ptr<QObject> again = create(&first, s_manager);
    const std::unique_ptr<QObject> b = create(&second, s_manager);
    QVERIFY(a && again && b);

    // Found only after create(), because the provider comes to the engine with the import of the
    // plugin.
    auto *const firstProvider = first.imageProvider(QStringLiteral("orvel-avatar"));
    auto *const secondProvider = second.imageProvider(QStringLiteral("orvel-avatar"));
    QVERIFY(firstProvider && secondProvider);
    QVERIFY(firstProvider != secondProvider);
    QCOMPARE(firstProvider->imageType(), QQmlImageProviderBase::Pixmap);

    QObject *const firstManager = a->property("manager").value<QObject *>();
    QVERIFY(firstManager);
    QCOMPARE(firstManager->metaObject()->className(), "DeclarativePersonPluginManager");
    QVERIFY(!firstManager->parent());
    // Two documents in one engine share the singleton, while the second engine has its own.
    QCOMPARE(again->property("manager").value<QObject *>(), firstManager);
    QVERIFY(b->property("manager").value<QObject *>() != firstManager);
}

void PeopleQmlPluginTest::registersThePointerAndListTypes_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<bool>("hasList");

    QTest::newRow("PersonsModel") << QByteArray("Orvel::PersonsModel") << true;
    QTest::newRow("PersonsSortFilterProxyModel") << QByteArray("Orvel::PersonsSortFilterProxyModel") << true;
    QTest::newRow("PersonActions") << QByteArray("Orvel::PersonActionsModel") << true;
    QTest::newRow("PersonData") << QByteArray("DeclarativePersonData") << true;
    QTest::newRow("the person") << QByteArray("Orvel::PersonData") << true;
    QTest::newRow("ActionType") << QByteArray("ActionTypeWrapper") << true;
    // The singleton is registered without a list type, so here the lookup of the list must fail.
    QTest::newRow("PersonPluginManager") << QByteArray("DeclarativePersonPluginManager") << false;
}

void PeopleQmlPluginTest::registersThePointerAndListTypes()
{
    QFETCH(QByteArray, className);
    QFETCH(bool, hasList);

    QQmlEngine engine;
    QVERIFY(create(&engine, s_manager));
    // The lookup is by name, for example Orvel::PersonData* for the pointer. The import has to
    // have registered the type by then, so the object is created first.
    QVERIFY(QMetaType::type(className + '*') != QMetaType::UnknownType);
    QCOMPARE(QMetaType::type("QQmlListProperty<" + className + '>') != QMetaType::UnknownType, hasList);
}

// The column contacts holds the keys left in the store after the call. A refused call leaves just
// test:ann.
void PeopleQmlPluginTest::pluginManagerRefusesWhatNoSourceTakes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("contacts");

    const QStringList ann{QStringLiteral("test:ann")};
    QTest::newRow("add nothing") << QStringLiteral("add") << QVariant(QVariantMap()) << false << ann;
    QTest::newRow("add without a name") << QStringLiteral("add") << QVariant(QVariantMap{{QStringLiteral("email"), QStringLiteral("x@y")}})
                                        << false << ann;
    // The uri is made from the name, as Zed becomes test:Zed below, so the name ann meets the
    // existing test:ann.
    QTest::newRow("add one that exists") << QStringLiteral("add") << QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("ann")}})
                                         << false << ann;
    // test:Zed is expected first because upper case sorts before lower case.
    QTest::newRow("add") << QStringLiteral("add") << QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("Zed")}}) << true
                         << QStringList{QStringLiteral("test:Zed"), QStringLiteral("test:ann")};
    QTest::newRow("delete nothing") << QStringLiteral("remove") << QVariant(QString()) << false << ann;
    QTest::newRow("delete an unknown contact") << QStringLiteral("remove") << QVariant(QStringLiteral("test:nobody")) << false << ann;
    QTest::newRow("delete of no source") << QStringLiteral("remove") << QVariant(QStringLiteral("other:ann")) << false << ann;
    QTest::newRow("delete a person") << QStringLiteral("remove") << QVariant(QStringLiteral("orvel://1")) << false << ann;
    QTest::newRow("delete garbage") << QStringLiteral("remove") << QVariant(QStringLiteral("\n:\\0#")) << false << ann;
    QTest::newRow("delete") << QStringLiteral("remove") << QVariant(QStringLiteral("test:ann")) << true << QStringList();
}

void PeopleQmlPluginTest::pluginManagerRefusesWhatNoSourceTakes()
{
    QFETCH(QString, call);
    QFETCH(QVariant, argument);
    QFETCH(bool, result);
    QFETCH(QStringList, contacts);

    QQmlEngine engine;
    const std::unique_ptr<QObject> object = create(&engine, s_manager);
    QVERIFY(object);
    const auto persons = PersonManager::instance()->allPersons();
    QVariant returned;
    // Functions written in QML take and return QVariant. The result of invokeMethod() only says
    // that the call was made; the manager's answer is in returned.
    QVERIFY(QMetaObject::invokeMethod(object.get(), call.toLatin1().constData(), Q_RETURN_ARG(QVariant, returned), Q_ARG(QVariant, argument)));
    QCOMPARE(returned, QVariant(result));
    QCOMPARE(m_store->contacts().keys(), contacts);
    // Adding or deleting a contact must leave the list of persons as it was, also when the call
    // succeeds.
    QCOMPARE(PersonManager::instance()->allPersons(), persons);

    // Back to the one contact for the next case.
    m_store->removeContact(QStringLiteral("test:Zed"));
    // The delete case has taken test:ann out, so it is put back. In the other cases it is still
    // there and must not be added twice.
    if (!m_store->contact(QStringLiteral("test:ann"))) {
        m_store->addContact(QStringLiteral("test:ann"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    }
}

// Creates the application object that the engines need before the tests run.
QTEST_MAIN(PeopleQmlPluginTest)

#include "tst_peopleqmlplugin.moc"
