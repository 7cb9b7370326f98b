// SPDX-License-Identifier: LGPL-2.1-or-later
#include <QtTest>

#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

/**
 * The launcher entries and AppStream metainfo of the applications, as the desktop's own
 * validators judge them, and their icon: the PNGs the build renders for the icon theme
 * and the SVG in the programs' resources.
 */
class DesktopFilesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void validates_data();
    void validates();
    void metainfoLaunchesItsDesktopEntry_data();
    void metainfoLaunchesItsDesktopEntry();
    void iconIsRenderedInEverySize_data();
    void iconIsRenderedInEverySize();
    void windowIconRenders();

private:
    static QString readFile(const QString &path);
};

namespace
{
// The build's lists of files, separated by '|'.
const QStringList s_desktopFiles = QStringLiteral(LUMO_DESKTOP_FILES).split(QLatin1Char('|'));
const QStringList s_metainfoFiles = QStringLiteral(LUMO_METAINFO_FILES).split(QLatin1Char('|'));
const int s_timeoutMs = 60000;

/** The id of a launcher entry or metainfo file: its name without the type's suffix. */
QString componentId(const QString &path, const QString &suffix)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(name.size() - suffix.size());
}
}

QString DesktopFilesTest::readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

void DesktopFilesTest::validates_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    for (const QString &file : s_desktopFiles) {
        QTest::newRow(qPrintable(QFileInfo(file).fileName())) << QStringLiteral("desktop-file-validate") << QStringList() << file;
    }
    for (const QString &file : s_metainfoFiles) {
        QTest::newRow(qPrintable(QFileInfo(file).fileName()))
            << QStringLiteral("appstreamcli") << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net")} << file;
    }
}

void DesktopFilesTest::validates()
{
    QFETCH(QString, validator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    const QString program = QStandardPaths::findExecutable(validator);
    if (program.isEmpty()) {
        QSKIP(qPrintable(validator + QStringLiteral(" is not installed (scripts/install-packages installs it)")));
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments << file);
    QVERIFY2(process.waitForFinished(s_timeoutMs), qPrintable(process.errorString()));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
    // desktop-file-validate passes files it only warns about.
    QVERIFY2(!output.contains("warning:") && !output.contains("error:"), output.constData());
}

void DesktopFilesTest::metainfoLaunchesItsDesktopEntry_data()
{
    QTest::addColumn<QString>("metainfo");
    QTest::addColumn<QString>("desktopFile");
    QCOMPARE(s_metainfoFiles.size(), s_desktopFiles.size());
    for (int i = 0; i < s_metainfoFiles.size(); ++i) {
        QTest::newRow(qPrintable(QFileInfo(s_desktopFiles.at(i)).fileName())) << s_metainfoFiles.at(i) << s_desktopFiles.at(i);
    }
}

void DesktopFilesTest::metainfoLaunchesItsDesktopEntry()
{
    QFETCH(QString, metainfo);
    QFETCH(QString, desktopFile);
    const QString id = componentId(desktopFile, QStringLiteral(".desktop"));
    QCOMPARE(componentId(metainfo, QStringLiteral(".metainfo.xml")), id);
    const QString component = readFile(metainfo);
    QVERIFY(component.contains(QStringLiteral("<id>%1</id>").arg(id)));
    QVERIFY(component.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(id)));

    // The program the entry starts is the one the metainfo provides, and the icon is ours.
    const QString entry = readFile(desktopFile);
    const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("^Exec=(\\S+)"), QRegularExpression::MultilineOption).match(entry);
    QVERIFY(exec.hasMatch());
    QVERIFY(component.contains(QStringLiteral("<binary>%1</binary>").arg(exec.captured(1))));
    QVERIFY(entry.contains(QStringLiteral("\nIcon=" LUMO_ICON_NAME "\n")));
}

void DesktopFilesTest::iconIsRenderedInEverySize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {LUMO_ICON_SIZES}) {
        QTest::newRow(qPrintable(QString::number(size))) << size;
    }
}

void DesktopFilesTest::iconIsRenderedInEverySize()
{
    QFETCH(int, size);
    const QString path = QStringLiteral(LUMO_ICON_DIR "/%1x%1/" LUMO_ICON_NAME ".png").arg(size);
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(size, size));
    // A rounded tile: see-through corners around an opaque middle.
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
}

void DesktopFilesTest::windowIconRenders()
{
    const QIcon icon(QStringLiteral(":/icons/" LUMO_ICON_NAME ".svg"));
    const QImage image = icon.pixmap(QSize(64, 64)).toImage();
    QCOMPARE(image.size(), QSize(64, 64));
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
}

QTEST_MAIN(DesktopFilesTest)
#include "tst_desktopfiles.moc"
