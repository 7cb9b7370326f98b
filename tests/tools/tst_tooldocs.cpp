// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's page, docs/tool.md, describes the lumopeople tool as it is: every command,
// option and environment variable of its help, and every JSON field and duplicate reason
// it prints. The README's everyday commands are commands and options of the tool.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// Pairs for every reason: an equal name, a name written otherwise with a shared
// address, and an equal name with one phone number written two ways.
const QList<QPair<QString, QByteArray>> s_cards = {
    {QStringLiteral("ada.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ada Quill\r\nEMAIL:ada@example.org\r\nEND:VCARD\r\n"},
    {QStringLiteral("ada-caps.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:QUILL\\, ada\r\nEMAIL:ADA@Example.org\r\nEND:VCARD\r\n"},
    {QStringLiteral("bruno.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bruno Stark\r\nEND:VCARD\r\n"},
    {QStringLiteral("bruno-2.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bruno Stark\r\nEND:VCARD\r\n"},
    {QStringLiteral("dora.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dorothea Wendeburg\r\nTEL:+1 555 0199\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n"},
    {QStringLiteral("dora-2.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dorothea Wendeburg\r\nTEL:+1-555-0199\r\nEND:VCARD\r\n"},
};

/** Every key of the objects in @p value, at any depth, into @p keys; the values of "reasons" into @p reasons. */
void collectKeys(const QJsonValue &value, QSet<QString> *keys, QSet<QString> *reasons)
{
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray()) {
            collectKeys(item, keys, reasons);
        }
        return;
    }
    // A string, number or other plain value gives an empty object here, so the loop below does
    // nothing and the recursion ends.
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys->insert(it.key());
        if (it.key() == QLatin1String("reasons")) {
            for (const QJsonValue &reason : it.value().toArray()) {
                reasons->insert(reason.toString());
            }
        }
        // The value of "reasons" is walked too. Its strings add no keys, while the key "reasons"
        // itself is counted as a field like the others.
        collectKeys(it.value(), keys, reasons);
    }
}

/** The part of @p text from the heading @p heading to the next heading of its level or above. */
QString section(const QString &text, const QString &heading)
{
    // The newlines on both sides make this match a whole line, so a longer heading that merely
    // starts with the same words is not taken. A heading on the very first line of the text is not
    // found.
    const int start = text.indexOf(QLatin1Char('\n') + heading + QLatin1Char('\n'));
    if (start < 0) {
        return QString();
    }
    // The index of the first space equals the number of # signs. "## JSON output" gives 2, so the
    // pattern accepts "# " and "## " but passes over "### ", which keeps subsections inside the
    // result.
    const int level = heading.indexOf(QLatin1Char(' '));
    const QRegularExpression next(QStringLiteral("\n#{1,%1} ").arg(level));
    // The search starts at the newline that ends the heading: late enough not to find the heading
    // itself, early enough to see another heading on the next line.
    const int end = text.indexOf(next, start + heading.size() + 1);
    return text.mid(start, end < 0 ? -1 : end - start);
}

/** The options of the tool's @p help ("--json"), each with whether it takes a value. */
QMap<QString, bool> helpOptions(const QString &help)
{
    // A line such as "  -x, --name <value>" yields "--name", and the captured " <" marks it as
    // taking a value. The short form is optional and is not kept.
    const QRegularExpression option(QStringLiteral("^  (?:-\\w, )?(--[\\w-]+)( <)?"), QRegularExpression::MultilineOption);
    QMap<QString, bool> options;
    // Only the text before the arguments is searched. Without an "Arguments:" heading, section()
    // returns the whole help.
    for (auto it = option.globalMatch(help.section(QLatin1String("\nArguments:"), 0, 0)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        options.insert(match.captured(1), !match.captured(2).isEmpty());
    }
    return options;
}

/** The usage of each command in the tool's @p help ("merge ID ID..."). */
QStringList helpCommands(const QString &help)
{
    // A usage runs until the first double space, so its words may be separated by single spaces
    // only: "  merge ID ID...  Text" gives "merge ID ID...". Lines indented deeper than two spaces
    // do not match.
    const QRegularExpression command(QStringLiteral("^  (\\S+(?: \\S+)*)  "), QRegularExpression::MultilineOption);
    // The commands end at the first blank line. If the heading is missing this is empty, and
    // callers see an empty list.
    const QString commandsPart = help.section(QLatin1String("\nCommands:\n"), 1).section(QLatin1String("\n\n"), 0, 0);
    QStringList commands;
    for (auto it = command.globalMatch(commandsPart); it.hasNext();) {
        commands << it.next().captured(1);
    }
    return commands;
}
}

// Compares the output of the real tool, run as a separate process, with the two documents.
// initTestCase() fills the members, and the tests afterwards only read them, so each test can run
// without the others.
class ToolDocsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before the other slots and skips them if it fails.
    void initTestCase();
    void helpIsOnTheToolPage();
    void jsonFieldsAndReasonsAreOnTheToolPage();
    void everydayCommandsOfTheReadmeAreTheTools();

private:
    // Returns the standard output, or an empty string if the run failed; callers notice that
    // through their checks on counts and contents.
    QString run(const QStringList &arguments) const;

    // Holds the address book and the tool's data, config and cache directories, and is removed
    // along with the test object.
    QTemporaryDir m_dir;
    QString m_toolPage;
    QString m_everydayCommands;
    QProcessEnvironment m_environment;
};

void ToolDocsTest::initTestCase()
{
    // This affects the test's own process only; the tool is kept away from the user's directories
    // by the XDG variables set below.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    QFile toolPage(QStringLiteral(LUMO_SOURCE_DIR "/docs/tool.md"));
    QVERIFY(toolPage.open(QIODevice::ReadOnly));
    m_toolPage = QString::fromUtf8(toolPage.readAll());
    QVERIFY(m_toolPage.startsWith(QLatin1String("# The `lumopeople` tool\n")));
    QFile readme(QStringLiteral(LUMO_SOURCE_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    m_everydayCommands = section(QString::fromUtf8(readme.readAll()), QStringLiteral("## Everyday commands"));
    QVERIFY(!m_everydayCommands.isEmpty());

    const QString book = m_dir.filePath(QStringLiteral("contacts"));
    QVERIFY(QDir().mkpath(book));
    for (const auto &card : s_cards) {
        QFile file(book + QLatin1Char('/') + card.first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(card.second), qint64(card.second.size()));
    }
    // The tool inherits the system environment, and the inserts below replace any values the user
    // has set for these variables.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), book);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
    // Phone numbers without a country code are read alike under any locale.
    m_environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
}

QString ToolDocsTest::run(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(LUMOPEOPLE_TOOL), arguments);
    // The order matters: exitCode() is only meaningful after a normal exit. waitForFinished() also
    // returns false if the tool could not be started or is still running after two minutes.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning() << "lumopeople" << arguments << "failed:" << process.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void ToolDocsTest::helpIsOnTheToolPage()
{
    const QString help = run({QStringLiteral("--help")});
    const QRegularExpression variable(QStringLiteral("^  ([A-Z][A-Z_]+)\\b"), QRegularExpression::MultilineOption);

    const QMap<QString, bool> options = helpOptions(help);
    // A lower bound, so a new option needs no change here, only an entry on the page. A failed run
    // gives no options and stops here.
    QVERIFY2(options.size() >= 8, qPrintable(help));
    for (const QString &name : options.keys()) {
        QVERIFY2(m_toolPage.contains(QLatin1Char('`') + name), qPrintable(name));
    }

    const QStringList commands = helpCommands(help);
    // An exact count: adding or removing a command means changing this number and the one in
    // everydayCommandsOfTheReadmeAreTheTools().
    QCOMPARE(commands.size(), 9);
    for (const QString &usage : commands) {
        // The page has to show the usage at the start of a line, followed by two spaces, as in the
        // help but without its indent.
        QVERIFY2(m_toolPage.contains(QLatin1Char('\n') + usage + QLatin1String("  ")), qPrintable(usage));
    }

    QStringList variables;
    for (auto it = variable.globalMatch(help.section(QLatin1String("\nEnvironment:\n"), 1)); it.hasNext();) {
        variables << it.next().captured(1);
    }
    QCOMPARE(variables.size(), 3);
    for (const QString &name : qAsConst(variables)) {
        QVERIFY2(m_toolPage.contains(QLatin1Char('`') + name + QLatin1Char('`')), qPrintable(name));
    }
}

void ToolDocsTest::jsonFieldsAndReasonsAreOnTheToolPage()
{
    QSet<QString> keys;
    QSet<QString> reasons;
    for (const QStringList &arguments : {QStringList{QStringLiteral("--json"), QStringLiteral("list")},
                                         QStringList{QStringLiteral("--json"), QStringLiteral("duplicates")},
                                         QStringList{QStringLiteral("--json"), QStringLiteral("duplicates"), QStringLiteral("--all")}}) {
        const QJsonDocument document = QJsonDocument::fromJson(run(arguments).toUtf8());
        // A failed run ends here as well, since empty text parses to a document that is not an
        // array.
        QVERIFY2(document.isArray() && !document.array().isEmpty(), qPrintable(arguments.join(QLatin1Char(' '))));
        collectKeys(document.array(), &keys, &reasons);
    }
    // The address book shows every field and reason; the tool's page has to name each.
    QCOMPARE(keys.size(), 11);
    // Comparing whole sets fails both when a reason is no longer produced and when a new one
    // appears.
    QCOMPARE(reasons, (QSet<QString>{QStringLiteral("name"), QStringLiteral("similar-name"), QStringLiteral("email"), QStringLiteral("phone")}));
    // Only this section counts; a field mentioned elsewhere on the page is not enough.
    const QString json = section(m_toolPage, QStringLiteral("## JSON output"));
    QVERIFY(!json.isEmpty());
    for (const QString &key : qAsConst(keys)) {
        QVERIFY2(json.contains(QLatin1Char('`') + key + QLatin1Char('`')), qPrintable(key));
    }
    for (const QString &reason : qAsConst(reasons)) {
        QVERIFY2(json.contains(QLatin1String("`\"") + reason + QLatin1String("\"`")), qPrintable(reason));
    }
    QVERIFY2(!m_toolPage.contains(QLatin1String("similarName")), "the tool's page names a reason the tool never prints");
}

void ToolDocsTest::everydayCommandsOfTheReadmeAreTheTools()
{
    const QString help = run({QStringLiteral("--help")});
    const QMap<QString, bool> options = helpOptions(help);
    QSet<QString> commands;
    for (const QString &usage : helpCommands(help)) {
        // Keeps the command word alone: "merge ID ID..." becomes "merge". Two usages sharing a
        // first word would collapse into one and fail the count below.
        commands.insert(usage.section(QLatin1Char(' '), 0, 0));
    }
    QCOMPARE(commands.size(), 9);

    // The lookbehind rejects dashes inside a word or a longer run of dashes, so "a--b" is not read
    // as an option.
    const QRegularExpression option(QStringLiteral("(?<![\\w-])--[a-z][\\w-]*"));
    for (auto it = option.globalMatch(m_everydayCommands); it.hasNext();) {
        const QString name = it.next().captured();
        QVERIFY2(options.contains(name), qPrintable(name));
    }
    // Each "lumopeople [options] COMMAND" the section shows names a command of the tool.
    int invocations = 0;
    // Any line with this text, prose included, is treated as an invocation, and only its first
    // occurrence is read.
    const QLatin1String program("lumopeople ");
    for (const QString &line : m_everydayCommands.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(program);
        if (at < 0) {
            continue;
        }
        QStringList words = line.mid(at + program.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        while (!words.isEmpty() && words.first().startsWith(QLatin1String("--"))) {
            // An option that takes a value also uses up the next word. In "--json list", --json
            // takes none, so "list" remains as the command. An option written as "--name=value" is
            // not in the map, yields false and is dropped as one word.
            if (options.value(words.takeFirst()) && !words.isEmpty()) {
                words.removeFirst();
            }
        }
        QVERIFY2(!words.isEmpty() && commands.contains(words.first()), qPrintable(line));
        ++invocations;
    }
    // Without this, a section showing no invocation would pass with nothing checked.
    QVERIFY2(invocations > 0, qPrintable(m_everydayCommands));
}

QTEST_GUILESS_MAIN(ToolDocsTest)
#include "tst_tooldocs.moc"
