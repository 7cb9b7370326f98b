// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoCoreAddons/vpluginfactory.h>
#include <LumoCoreAddons/vpluginmetadata.h>

#include "loadedlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

namespace
{
// Plugins lie in a subfolder of a library path named after the namespace, so the built test
// plugins are at pluginDir/pluginNamespace. Both values come from the build as compile
// definitions.
const QString pluginDir = QStringLiteral(VTEST_PLUGIN_DIR);
const QString pluginNamespace = QStringLiteral(VTEST_PLUGIN_NAMESPACE);

// Searches the library paths in force at the moment of the call, so the same id can give another
// file after setLibraryPaths(). An unknown id gives default metadata, which isValid() rejects.
VPluginMetaData findPlugin(const QString &pluginId)
{
    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(pluginNamespace);
    for (const VPluginMetaData &plugin : plugins) {
        if (plugin.pluginId() == pluginId) {
            return plugin;
        }
    }
    return VPluginMetaData();
}

/** Translates the factory's messages into a recognisable form of their own. */
class FactoryTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "VPluginFactory") != 0) {
            // A null string tells Qt that this translator has no translation, so texts of other
            // contexts stay as they are.
            return QString();
        }
        // The prefix goes before the source text, so a message whose arguments are filled in later
        // still reads as the prefix plus the untranslated message.
        return QStringLiteral("[translated] ") + QString::fromLatin1(sourceText);
    }

    // A QTranslator without a loaded file counts as empty, and installTranslator() would return
    // false for it.
    bool isEmpty() const override
    {
        return false;
    }
};
}

// QtTest runs initTestCase() once, then init() before every test function and every data row. A
// _data function runs once, ahead of its rows.
class VPluginFactoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void instantiatesThePluginClassWithParentAndArguments();
    void factoryCreatesOnlyTheInterfacesOfItsClasses();
    // QtTest finds the rows by the _data suffix, so the two slots must be renamed together.
    void wrongInterfaceYieldsNoObject_data();
    void wrongInterfaceYieldsNoObject();
    void unusableLibraryYieldsNoFactory_data();
    void unusableLibraryYieldsNoFactory();

private:
    // Holds the overwritten plugin file that a data row refers to, so it has to live as long as
    // the test object.
    QTemporaryDir m_tempDir;
};

void VPluginFactoryTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // An invalid temporary directory has an empty path, and paths built from it would start at the
    // file system root.
    QVERIFY(m_tempDir.isValid());
}

void VPluginFactoryTest::init()
{
    // Undoes a library path left behind by a data function that stopped early.
    QCoreApplication::setLibraryPaths({pluginDir});
}

void VPluginFactoryTest::instantiatesThePluginClassWithParentAndArguments()
{
    QObject parent;
    const VPluginFactory::Result<QTimer> result =
        VPluginFactory::instantiatePlugin<QTimer>(findPlugin(QStringLiteral("timer")), &parent, {QStringLiteral("first")});

    QVERIFY(result);
    QCOMPARE(result.errorReason, VPluginFactory::NoError);
    QCOMPARE(result.errorText, QString());
    // The result is typed as QTimer, but the meta object tells the real class, which is the
    // plugin's own.
    QCOMPARE(result.plugin->metaObject()->className(), "TestTimer");
    QCOMPARE(result.plugin->parent(), &parent);
    // The object name is where the first plugin argument becomes visible.
    QCOMPARE(result.plugin->objectName(), QStringLiteral("first"));
}

void VPluginFactoryTest::factoryCreatesOnlyTheInterfacesOfItsClasses()
{
    const VPluginFactory::Result<VPluginFactory> factory = VPluginFactory::loadFactory(findPlugin(QStringLiteral("timer")));
    QVERIFY(factory);

    QObject parent;
    QTimer *timer = factory.plugin->create<QTimer>(&parent);
    QVERIFY(timer);
    QCOMPARE(timer->parent(), &parent);
    // A timer is a QObject too, so this request succeeds, while QThread is no base of the plugin's
    // class and gives null.
    QVERIFY(factory.plugin->create<QObject>(&parent));
    QCOMPARE(factory.plugin->create<QThread>(&parent), nullptr);
    // The two successful calls each added a child; the refused one left none behind.
    QCOMPARE(parent.children().size(), 2);
}

void VPluginFactoryTest::wrongInterfaceYieldsNoObject_data()
{
    QTest::addColumn<QString>("pluginId");

    QTest::newRow("no class of the plugin has the interface") << QStringLiteral("timer");
    // Here an object does come into being before it is refused, which gives the check for leftover
    // children its point.
    QTest::newRow("the factory made an object of another class") << QStringLiteral("vtest_mismatch");
}

void VPluginFactoryTest::wrongInterfaceYieldsNoObject()
{
    QFETCH(QString, pluginId);
    const VPluginMetaData plugin = findPlugin(pluginId);
    QVERIFY(plugin.isValid());
    // An earlier test in this process may have left the library loaded, so the state afterwards is
    // compared with this one and not with false.
    const bool loadedBefore = isLoadedLibrary(plugin.fileName());
    FactoryTranslator translator;
    // The error texts are made during instantiatePlugin(), so the translator must be installed
    // before that call and can go right after it.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QObject parent;

    // The text must match exactly, and the test fails if the warning does not come. It is expected
    // untranslated although a translator is installed.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Could not create a \"QThread\" instance from \"%1\"").arg(plugin.fileName())));
    const VPluginFactory::Result<QThread> result = VPluginFactory::instantiatePlugin<QThread>(plugin, &parent);
    QCoreApplication::removeTranslator(&translator);

    QVERIFY(!result);
    QCOMPARE(result.plugin, nullptr);
    QCOMPARE(result.errorReason, VPluginFactory::InvalidInstantiation);
    const QString expected = QStringLiteral("VPluginFactory could not create a QThread instance from ") + plugin.fileName();
    // errorText keeps the source language; only errorString passes through the translator.
    QCOMPARE(result.errorText, expected);
    QCOMPARE(result.errorString, QString(QStringLiteral("[translated] ") + expected));
    // Whatever the factory made is gone, and so is a library that nothing else uses.
    QVERIFY(parent.children().isEmpty());
    QCOMPARE(isLoadedLibrary(plugin.fileName()), loadedBefore);
}

void VPluginFactoryTest::unusableLibraryYieldsNoFactory_data()
{
    QTest::addColumn<VPluginMetaData>("plugin");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("errorText");

    // Found while it was a plugin, then replaced by something that cannot be loaded.
    const QString vanishingDir = m_tempDir.path() + QLatin1Char('/') + pluginNamespace;
    const QString vanishing = vanishingDir + QStringLiteral("/vanishing.so");
    QVERIFY(QDir().mkpath(vanishingDir));
    QVERIFY(QFile::copy(pluginDir + QLatin1Char('/') + pluginNamespace + QStringLiteral("/vtest_timer.so"), vanishing));
    // With the temporary directory as the only path, the search cannot return the original plugin,
    // which has the same id.
    QCoreApplication::setLibraryPaths({m_tempDir.path()});
    const VPluginMetaData vanished = findPlugin(QStringLiteral("timer"));
    QCOMPARE(vanished.fileName(), vanishing);
    QFile file(vanishing);
    // Truncating keeps the path valid, so the metadata still names an existing file whose content
    // is no library.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no longer a library");
    file.close();
    // Qt words the reason for the failure, so the expected text is taken from a loader that fails
    // on the same file. The file must be closed by then, or the new content might not be written
    // yet.
    QPluginLoader loader(vanishing);
    QVERIFY(!loader.load());
    QTest::newRow("the library cannot be loaded any more")
        << vanished << int(VPluginFactory::InvalidPlugin)
        << QStringLiteral("Could not load the plugin %1: %2").arg(vanishing, loader.errorString());

    QTest::newRow("the metadata names no plugin file")
        << VPluginMetaData() << int(VPluginFactory::InvalidPlugin)
        << QStringLiteral("Could not load a plugin from metadata that names no plugin file");

    // The temporary directory has no such plugin, so the search must go back to the built ones.
    QCoreApplication::setLibraryPaths({pluginDir});
    const VPluginMetaData notFactory = findPlugin(QStringLiteral("notfactory"));
    QTest::newRow("the root object is no factory")
        << notFactory << int(VPluginFactory::InvalidFactory)
        << QStringLiteral("The root object of the plugin %1 is a NotAFactory, not a VPluginFactory").arg(notFactory.fileName());
}

void VPluginFactoryTest::unusableLibraryYieldsNoFactory()
{
    QFETCH(VPluginMetaData, plugin);
    QFETCH(int, reason);
    QFETCH(QString, errorText);

    const VPluginFactory::Result<VPluginFactory> factory = VPluginFactory::loadFactory(plugin);
    QVERIFY(!factory);
    QCOMPARE(int(factory.errorReason), reason);
    QCOMPARE(factory.errorText, errorText);
    // No translator is installed.
    QCOMPARE(factory.errorString, errorText);
    // The root object's class is known only after loading, so in the "notfactory" row the library
    // has to be unloaded again.
    QVERIFY(!isLoadedLibrary(plugin.fileName()));

    // The one-step call must report the same reason and text as loadFactory() does.
    const VPluginFactory::Result<QTimer> instance = VPluginFactory::instantiatePlugin<QTimer>(plugin);
    QVERIFY(!instance);
    QCOMPARE(int(instance.errorReason), reason);
    QCOMPARE(instance.errorText, errorText);
}

// Library paths and translators need an application object, but no GUI.
QTEST_GUILESS_MAIN(VPluginFactoryTest)

#include "tst_vpluginfactory.moc"
