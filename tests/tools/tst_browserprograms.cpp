// SPDX-License-Identifier: LGPL-2.1-or-later
// Both contact browsers run as programs, without any display: their command lines that
// only print or render offscreen, over address books in a temporary folder, each run
// with a person database and data folders of its own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace
{
const QString s_browser = QStringLiteral(LUMOPEOPLE_BROWSER);
const QString s_quick = QStringLiteral(LUMOPEOPLE_QUICK);
// The size the browser gives the duplicates manager in its picture.
const QSize s_duplicatesManagerSize(600, 420);
// A card without UID, alone in its file, is named by the file.
const QByteArray s_card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Nora Quickly\r\nEMAIL:nora@example.org\r\nEND:VCARD\r\n";

struct Run {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};
}

class BrowserProgramsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textOnlyNeedsNoDisplay_data();
    void textOnlyNeedsNoDisplay();
    void bookWithoutDuplicatesGivesTheEmptyDuplicatesManager_data();
    void bookWithoutDuplicatesGivesTheEmptyDuplicatesManager();
    void quickScreenshotOfAPerson_data();
    void quickScreenshotOfAPerson();
    void quickShowsAnUnusableDatabase();

private:
    enum LeakChecks { CheckLeaks, IgnoreLeaks };
    /**
     * Runs @p program over @p book with a database of its own, without a display; under
     * the sanitizers without leak checking for IgnoreLeaks.
     */
    Run run(const QString &program, const QStringList &arguments, const QString &book, LeakChecks leakChecks = CheckLeaks) const;

    QTemporaryDir m_dir;
    QString m_emptyBook;
    QString m_book;
    QString m_cardUri;
};

void BrowserProgramsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_emptyBook = m_dir.filePath(QStringLiteral("empty"));
    m_book = m_dir.filePath(QStringLiteral("book"));
    const QString collection = m_book + QStringLiteral("/personal");
    QVERIFY(QDir().mkpath(m_emptyBook));
    QVERIFY(QDir().mkpath(collection));
    QFile card(collection + QStringLiteral("/nora.vcf"));
    QVERIFY(card.open(QIODevice::WriteOnly));
    QCOMPARE(card.write(s_card), s_card.size());
    card.close();
    // A card without UID is named by its file, from the configured folder on.
    m_cardUri = QStringLiteral("vcard:book/personal/nora.vcf");
}

Run BrowserProgramsTest::run(const QString &program, const QStringList &arguments, const QString &book, LeakChecks leakChecks) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_PLUGIN_PATH", "QT_LOGGING_RULES"}) {
        environment.remove(QLatin1String(variable));
    }
    if (leakChecks == IgnoreLeaks) {
        const QString asanOptions = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), (asanOptions.isEmpty() ? QString() : asanOptions + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    }
    const QTemporaryDir home(m_dir.filePath(QStringLiteral("run-XXXXXX")));
    environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), book);
    // Nor may a data source see the user's own data, configuration or cache.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, QStringList{QStringLiteral("--database"), home.filePath(QStringLiteral("persons.db"))} + arguments);
    Run result;
    // Only a guard against a hanging program, far beyond any normal run.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.errorLines << QStringLiteral("the program did not finish");
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.errorLines = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

void BrowserProgramsTest::textOnlyNeedsNoDisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed");

    const QString version = QStringLiteral(" " LUMOPEOPLE_VERSION "\n");
    for (const QString &program : {s_browser, s_quick}) {
        const QString name = QFileInfo(program).fileName();
        const QString usage = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]\n");
        QTest::addRow("%s --help", qPrintable(name)) << program << QStringLiteral("--help") << 0 << usage;
        QTest::addRow("%s -h", qPrintable(name)) << program << QStringLiteral("-h") << 0 << usage;
        QTest::addRow("%s --help-all", qPrintable(name)) << program << QStringLiteral("--help-all") << 0 << usage;
        QTest::addRow("%s --version", qPrintable(name)) << program << QStringLiteral("--version") << 0 << name + version;
        // Said on standard error.
        QTest::addRow("%s --database without its path", qPrintable(name))
            << program << QStringLiteral("--database") << 1 << name + QStringLiteral(": Missing value after '--database'.");
    }
}

void BrowserProgramsTest::textOnlyNeedsNoDisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);

    const Run text = run(program, {option}, m_book);
    const QString said = exitCode == 0 ? text.out : text.errorLines.join(QLatin1Char('\n'));
    QVERIFY2(said.contains(printed), qPrintable(text.out + text.errorLines.join(QLatin1Char('\n'))));
    QCOMPARE(text.exitCode, exitCode);
}

void BrowserProgramsTest::bookWithoutDuplicatesGivesTheEmptyDuplicatesManager_data()
{
    QTest::addColumn<bool>("empty");

    QTest::newRow("no contact") << true;
    QTest::newRow("one contact") << false;
}

void BrowserProgramsTest::bookWithoutDuplicatesGivesTheEmptyDuplicatesManager()
{
    QFETCH(bool, empty);

    const QString picture = m_dir.filePath(QStringLiteral("duplicates.png"));
    QFile::remove(picture);
    const Run shot = run(s_browser, {QStringLiteral("--screenshot-duplicates"), picture}, empty ? m_emptyBook : m_book);
    QVERIFY2(shot.exitCode == 0, qPrintable(shot.errorLines.join(QLatin1Char('\n'))));
    QCOMPARE(QImage(picture).size(), s_duplicatesManagerSize);
}

void BrowserProgramsTest::quickScreenshotOfAPerson_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<bool>("known");

    QTest::newRow("a contact") << QString() << true;
    QTest::newRow("an unknown person number") << QStringLiteral("orvel://99") << false;
    QTest::newRow("an unknown contact") << QStringLiteral("vcard:/nowhere/nobody.vcf") << false;
}

void BrowserProgramsTest::quickScreenshotOfAPerson()
{
    QFETCH(QString, person);
    QFETCH(bool, known);
    if (person.isEmpty()) {
        person = m_cardUri;
    }

    // The picture shows the page in either case: the person, or that there is none. The
    // QML engine leaves Qt's own caches of a person page unreachable at exit, as in
    // tst_quickbrowser: indirect leaks that cannot be told from ours by their stacks.
    const QString picture = m_dir.filePath(QStringLiteral("person.png"));
    QFile::remove(picture);
    const Run shot = run(s_quick, {QStringLiteral("--person"), person, QStringLiteral("--screenshot"), picture}, m_book, IgnoreLeaks);
    QVERIFY(!QImage(picture).isNull());
    const QString refusal = QStringLiteral("lumopeople-quick: no person \"%1\"").arg(person);
    QCOMPARE(shot.errorLines.contains(refusal), !known);
    QCOMPARE(shot.exitCode, known ? 0 : 1);
}

void BrowserProgramsTest::quickShowsAnUnusableDatabase()
{
    // A folder is no database: the window says so, and so does the run.
    const QString picture = m_dir.filePath(QStringLiteral("unusable.png"));
    QFile::remove(picture);
    const Run shot = run(s_quick, {QStringLiteral("--database"), m_dir.path(), QStringLiteral("--screenshot"), picture}, m_book, IgnoreLeaks);
    QVERIFY(!QImage(picture).isNull());
    const QString refusal = QStringLiteral("lumopeople-quick: cannot use the person database \"%1\": ").arg(m_dir.path());
    QVERIFY2(std::any_of(shot.errorLines.cbegin(), shot.errorLines.cend(), [&refusal](const QString &line) { return line.startsWith(refusal); }),
             qPrintable(shot.errorLines.join(QLatin1Char('\n'))));
    QCOMPARE(shot.exitCode, 1);
}

QTEST_GUILESS_MAIN(BrowserProgramsTest)

#include "tst_browserprograms.moc"
