// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoCoreAddons/vpluginmetadata.h>

#include "loadedlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
const QString pluginDir = QStringLiteral(VTEST_PLUGIN_DIR);
const QString pluginNamespace = QStringLiteral(VTEST_PLUGIN_NAMESPACE);

QString namespaceDir(const QString &libraryPath)
{
    return libraryPath + QLatin1Char('/') + pluginNamespace;
}

// Keeps the order of the plugins, which the tests compare as well.
QStringList fileNames(const QVector<VPluginMetaData> &plugins)
{
    QStringList names;
    for (const VPluginMetaData &plugin : plugins) {
        names << plugin.fileName();
    }
    return names;
}
}

// Nothing here may load a plugin, because one test checks that no library of the plugin folder is
// loaded in this process.
class VPluginMetaDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void listsOnlyFactoryPluginsByNameWithoutLoadingThem();
    void readsThePluginMetadata();
    void filterSelectsPlugins();
    void unknownNamespaceHasNoPlugins();
    void earlierLibraryPathWins_data();
    void earlierLibraryPathWins();
    void defaultMetadataIsInvalid();
};

void VPluginMetaDataTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void VPluginMetaDataTest::init()
{
    // earlierLibraryPathWins() replaces the paths in each row, so they are set anew before every
    // test.
    QCoreApplication::setLibraryPaths({pluginDir});
}

void VPluginMetaDataTest::listsOnlyFactoryPluginsByNameWithoutLoadingThem()
{
    const QDir dir(namespaceDir(pluginDir));
    // The directory holds what discovery must pass over, too.
    QVERIFY(dir.exists(QStringLiteral("garbage.so")));
    QVERIFY(dir.exists(QStringLiteral("libvtest_plain.so")));
    QVERIFY(dir.exists(QStringLiteral("vtest_otheriid.so")));

    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(pluginNamespace);

    // The order is part of the check: the list is sorted by file name, and other tests rely on
    // that when they pick plugins by index.
    QCOMPARE(fileNames(plugins),
             (QStringList{dir.absoluteFilePath(QStringLiteral("vtest_mismatch.so")),
                          dir.absoluteFilePath(QStringLiteral("vtest_notfactory.so")),
                          dir.absoluteFilePath(QStringLiteral("vtest_timer.so"))}));
    // Goes through the whole folder, so the files that discovery passed over must not have been
    // loaded either.
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &entry : entries) {
        QVERIFY2(!isLoadedLibrary(dir.absoluteFilePath(entry)), qPrintable(entry));
    }
}

void VPluginMetaDataTest::readsThePluginMetadata()
{
    const QVector<VPluginMetaData> plugins = VPluginMetaData::findPlugins(pluginNamespace);
    // Stops the test before at(0) or at(2) could reach past the end of a shorter list.
    QCOMPARE(plugins.size(), 3);

    const VPluginMetaData &withoutJson = plugins.at(0);
    QVERIFY(withoutJson.isValid());
    // Without an id in its metadata, a plugin is known by its file name without the suffix:
    // vtest_mismatch.so becomes "vtest_mismatch".
    QCOMPARE(withoutJson.pluginId(), QStringLiteral("vtest_mismatch"));
    QCOMPARE(withoutJson.name(), QString());
    QCOMPARE(withoutJson.rawData(), QJsonObject());

    const VPluginMetaData &withJson = plugins.at(2);
    QVERIFY(withJson.isValid());
    // An id in the metadata takes precedence over the file name, which would give "vtest_timer".
    QCOMPARE(withJson.pluginId(), QStringLiteral("timer"));
    QCOMPARE(withJson.name(), QStringLiteral("Test timer"));
    // Keys of the plugin's own, such as this one, are reached through the raw JSON.
    QCOMPARE(withJson.rawData().value(QStringLiteral("Interval")).toInt(), 250);
}

void VPluginMetaDataTest::filterSelectsPlugins()
{
    QStringList offered;
    // The filter notes each plugin it is asked about before deciding, so the test sees both what
    // was offered and what was kept.
    const QVector<VPluginMetaData> plugins =
        VPluginMetaData::findPlugins(pluginNamespace, [&offered](const VPluginMetaData &plugin) {
            offered << plugin.pluginId();
            return plugin.pluginId() != QLatin1String("notfactory");
        });

    // All three plugins are offered once and in list order, and the one refused is missing from
    // the result of two.
    QCOMPARE(offered, (QStringList{QStringLiteral("vtest_mismatch"), QStringLiteral("notfactory"), QStringLiteral("timer")}));
    QCOMPARE(plugins.size(), 2);
    QCOMPARE(plugins.at(0).pluginId(), QStringLiteral("vtest_mismatch"));
    QCOMPARE(plugins.at(1).pluginId(), QStringLiteral("timer"));
}

void VPluginMetaDataTest::unknownNamespaceHasNoPlugins()
{
    // A namespace without a folder under any library path gives an empty list.
    QVERIFY(VPluginMetaData::findPlugins(QStringLiteral("lumotest/nothing-here")).isEmpty());
}

void VPluginMetaDataTest::earlierLibraryPathWins_data()
{
    QTest::addColumn<bool>("copyFirst");
    QTest::addColumn<bool>("copyIsPlugin");
    QTest::addColumn<bool>("copyWins");

    QTest::newRow("a plugin of an earlier path hides one of the same name") << true << true << true;
    QTest::newRow("a plugin of a later path is hidden") << false << true << false;
    // The garbage file comes first in the search but is no plugin, so the original from the later
    // path must still be found.
    QTest::newRow("a non-plugin of the same name hides nothing") << true << false << false;
}

void VPluginMetaDataTest::earlierLibraryPathWins()
{
    QFETCH(bool, copyFirst);
    QFETCH(bool, copyIsPlugin);
    QFETCH(bool, copyWins);

    // Each row gets a fresh directory, which is removed with the copy when the function returns.
    QTemporaryDir other;
    QVERIFY(other.isValid());
    QVERIFY(QDir().mkpath(namespaceDir(other.path())));
    const QString original = namespaceDir(pluginDir) + QStringLiteral("/vtest_timer.so");
    const QString copy = namespaceDir(other.path()) + QStringLiteral("/vtest_timer.so");
    if (copyIsPlugin) {
        QVERIFY(QFile::copy(original, copy));
    } else {
        // The file object ends with this block, which writes out and closes the file before the
        // search reads it.
        QFile garbage(copy);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a library");
    }
    QCoreApplication::setLibraryPaths(copyFirst ? QStringList{other.path(), pluginDir} : QStringList{pluginDir, other.path()});

    const QStringList found = fileNames(VPluginMetaData::findPlugins(pluginNamespace));

    // Comparing with a list of one entry checks both which file won and that the other is absent.
    // With copyFirst and copyIsPlugin both true, that entry is the copy.
    QCOMPARE(found.filter(QStringLiteral("vtest_timer.so")), QStringList{QFileInfo(copyWins ? copy : original).absoluteFilePath()});
    // The mismatch and notfactory plugins come from pluginDir and the timer from either path,
    // which makes three; a timer listed twice would make four.
    QCOMPARE(found.size(), 3);
}

void VPluginMetaDataTest::defaultMetadataIsInvalid()
{
    const VPluginMetaData metadata;
    QVERIFY(!metadata.isValid());
    QCOMPARE(metadata.fileName(), QString());
    QCOMPARE(metadata.pluginId(), QString());
}

// The library paths belong to the application object, so a core application is needed, but no GUI.
QTEST_GUILESS_MAIN(VPluginMetaDataTest)

#include "tst_vpluginmetadata.moc"
