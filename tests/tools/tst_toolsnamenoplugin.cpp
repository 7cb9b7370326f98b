// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool and the applications know the data sources only by what the sources tell of
// themselves: no file under tools/ names a source's identifier, its environment variables
// or its logging category.
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleBackend/sourcedescription.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace
{
/** The lines of the text files below @p folder that @p pattern matches, as "path:line: text". */
QStringList matchingLines(const QString &folder, const QRegularExpression &pattern)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) {
            found.append(file.fileName() + QStringLiteral(": cannot be read"));
            continue;
        }
        const QByteArray content = file.readAll();
        // Pictures and other binary files name nothing.
        if (content.contains('\0')) {
            continue;
        }
        const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (pattern.match(lines.at(i)).hasMatch()) {
                found.append(QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(i + 1).arg(lines.at(i).trimmed()));
            }
        }
    }
    return found;
}
}

class ToolsNameNoPluginTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void noToolNamesASource_data();
    void noToolNamesASource();
};

void ToolsNameNoPluginTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The installed sources, as the tool loads them.
    QVERIFY(Orvel::PersonPluginManager::dataSourcePlugins().size() >= 2);
}

void ToolsNameNoPluginTest::noToolNamesASource_data()
{
    QTest::addColumn<QString>("sourceFolder"); // where the sources name themselves, as a check of the pattern
    QTest::addColumn<QRegularExpression>("pattern");
    const QList<Orvel::BasePersonsDataSource *> sources = Orvel::PersonPluginManager::dataSourcePlugins();
    for (Orvel::BasePersonsDataSource *source : sources) {
        const QString id = source->dataSourceId();
        // The sources and the libraries they share, where each names itself.
        const QString folder = QStringLiteral(LUMO_SOURCE_DIR "/plugins/datasources");
        // As a word: "vcard-file" is a contact property, and "vCard" the format.
        QTest::addRow("%s: identifier", qPrintable(id)) << folder << QRegularExpression(QStringLiteral("\\b%1\\b(?!-)").arg(QRegularExpression::escape(id)));
        QTest::addRow("%s: variables", qPrintable(id)) << folder << QRegularExpression(QStringLiteral("LUMOPEOPLE_%1_").arg(id.toUpper()));
        const auto *const description = qobject_cast<Orvel::SourceDescription *>(source);
        QVERIFY2(description, qPrintable(id));
        QTest::addRow("%s: log category", qPrintable(id)) << folder << QRegularExpression(QRegularExpression::escape(description->logCategory()));
        for (const Orvel::SourceDescription::Setting &setting : description->settings()) {
            QTest::addRow("%s: %s", qPrintable(id), qPrintable(setting.name))
                << folder << QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(setting.name)));
        }
    }
}

void ToolsNameNoPluginTest::noToolNamesASource()
{
    QFETCH(QString, sourceFolder);
    QFETCH(QRegularExpression, pattern);
    QVERIFY(pattern.isValid());
    QVERIFY2(!matchingLines(sourceFolder, pattern).isEmpty(), "the pattern finds nothing even in the source itself");
    const QStringList found = matchingLines(QStringLiteral(LUMO_SOURCE_DIR "/tools"), pattern);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(ToolsNameNoPluginTest)
#include "tst_toolsnamenoplugin.moc"
