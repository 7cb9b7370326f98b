#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace
{
// Three cards in one collection, in three vCard versions; the two Adas are duplicates.
const QByteArray s_adaHome = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:8d3c1a52-0000-4000-8000-000000000001\r\n"
                             "FN:Ada Quill\r\nEMAIL;PREF=1:ada@example.org\r\nTEL:+1 555 0101\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n";
const QByteArray s_adaWork = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:8d3c1a52-0000-4000-8000-000000000002\r\n"
                             "N:Quill;Ada;;;\r\nFN:Ada Quill\r\nEMAIL;TYPE=INTERNET:a.quill@example.net\r\nEND:VCARD\r\n";
const QByteArray s_bruno = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stark;Bruno;;;\r\nFN:Bruno Stark\r\nEND:VCARD\r\n";

struct ToolRun {
    int exitCode = -1;
    QString out;
    QStringList errorLines;
};

QJsonDocument parseJson(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "not JSON:" << error.errorString() << text;
    }
    return document;
}

QStringList names(const QJsonArray &persons)
{
    QStringList result;
    for (const QJsonValue &person : persons) {
        result << person.toObject().value(QLatin1String("name")).toString();
    }
    return result;
}

QStringList contactUris(const QJsonObject &person)
{
    QStringList result;
    const QJsonArray contacts = person.value(QLatin1String("contacts")).toArray();
    for (const QJsonValue &contact : contacts) {
        result << contact.toObject().value(QLatin1String("uri")).toString();
    }
    return result;
}
}

/** The lumopeople tool as its users see it: exit codes, output and the person database it changes. */
class LumoPeopleToolTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void badUsage_data();
    void badUsage();
    void helpAndVersion();
    void listsPersonsAsJson();
    void proposesDuplicates();
    void mergeAndUnmergeRoundTrip();
    void refusedOperations_data();
    void refusedOperations();
    void addsAndDeletesContacts();
    void withoutDataSourcesListsNothing();
    void databaseOptionKeepsDefaultDatabaseUntouched();

private:
    ToolRun run(const QStringList &arguments, bool withDatabase = true, const QString &program = QStringLiteral(LUMOPEOPLE_TOOL)) const;
    QJsonArray listPersons() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_book;
    QString m_database;
};

void LumoPeopleToolTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void LumoPeopleToolTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_book = m_dir->filePath(QStringLiteral("contacts"));
    m_database = m_dir->filePath(QStringLiteral("persons.db"));
    QVERIFY(QDir().mkpath(m_book + QLatin1String("/book")));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    const QList<QPair<QString, QByteArray>> cards{{QStringLiteral("ada-home.vcf"), s_adaHome},
                                                  {QStringLiteral("ada-work.vcf"), s_adaWork},
                                                  {QStringLiteral("bruno.vcf"), s_bruno}};
    for (const auto &card : cards) {
        QFile file(m_book + QLatin1String("/book/") + card.first);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(card.second), qint64(card.second.size()));
    }
}

ToolRun LumoPeopleToolTest::run(const QStringList &arguments, bool withDatabase, const QString &program) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tool has to find its plugins relative to itself.
    environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_book);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    process.setProcessEnvironment(environment);
    process.start(program, (withDatabase ? QStringList{QStringLiteral("--database"), m_database} : QStringList()) + arguments);
    ToolRun result;
    // Only a guard against a hanging tool, far beyond any normal run.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        result.errorLines << QStringLiteral("the tool did not finish");
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.errorLines = QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

QJsonArray LumoPeopleToolTest::listPersons() const
{
    const ToolRun listing = run({QStringLiteral("list"), QStringLiteral("--json")});
    if (listing.exitCode != 0) {
        qWarning() << "list failed:" << listing.errorLines;
    }
    return parseJson(listing.out).array();
}

void LumoPeopleToolTest::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("no command") << QStringList() << "no command";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "\"frobnicate\"";
    QTest::newRow("unknown option") << QStringList{"--colour", "list"} << "colour";
    QTest::newRow("show without id") << QStringList{"show"} << "show ID";
    QTest::newRow("show with two ids") << QStringList{"show", "a:1", "a:2"} << "show ID";
    QTest::newRow("merge of one id") << QStringList{"merge", "vcard:x"} << "merge ID ID...";
    QTest::newRow("json on merge") << QStringList{"--json", "merge", "a:1", "a:2"} << "--json";
    QTest::newRow("add without value") << QStringList{"add", "nameonly"} << "\"nameonly\"";
    QTest::newRow("add with a key twice") << QStringList{"add", "name=A", "name=B"} << "\"name\"";
    QTest::newRow("empty database path") << QStringList{"--database=", "list"} << "--database";
}

void LumoPeopleToolTest::badUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ToolRun result = run(arguments, false);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.errorLines.size(), 1);
    QVERIFY2(result.errorLines.first().startsWith(QLatin1String("lumopeople: ")), qPrintable(result.errorLines.first()));
    QVERIFY2(result.errorLines.first().contains(complaint), qPrintable(result.errorLines.first()));
}

void LumoPeopleToolTest::helpAndVersion()
{
    const ToolRun version = run({QStringLiteral("--version")}, false);
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^lumopeople \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch(), qPrintable(version.out));

    const ToolRun help = run({QStringLiteral("--help")}, false);
    QCOMPARE(help.exitCode, 0);
    for (const char *command : {"list", "show ID", "duplicates", "merge ID ID...", "unmerge ID", "add NAME=VALUE...", "delete URI", "--json", "--database"}) {
        QVERIFY2(help.out.contains(QLatin1String(command)), command);
    }
}

void LumoPeopleToolTest::listsPersonsAsJson()
{
    const QJsonArray persons = listPersons();
    QCOMPARE(names(persons), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"}));
    for (const QJsonValue &value : persons) {
        const QJsonObject person = value.toObject();
        const QStringList uris = contactUris(person);
        QCOMPARE(uris.size(), 1);
        QCOMPARE(QUrl(uris.first()).scheme(), QStringLiteral("vcard"));
        // A contact of no stored person is a person of its own, named by its URI.
        QCOMPARE(person.value(QLatin1String("id")).toString(), uris.first());
    }
    const auto found = std::find_if(persons.begin(), persons.end(), [](const QJsonValue &person) {
        return person.toObject().value(QLatin1String("emails")).toArray().contains(QStringLiteral("ada@example.org"));
    });
    QVERIFY(found != persons.end());
    const QJsonObject adaHome = found->toObject();
    QCOMPARE(adaHome.value(QLatin1String("emails")).toArray(), QJsonArray{QStringLiteral("ada@example.org")});
    QCOMPARE(adaHome.value(QLatin1String("phoneNumbers")).toArray(), QJsonArray{QStringLiteral("+1 555 0101")});
    QCOMPARE(adaHome.value(QLatin1String("groups")).toArray(), QJsonArray{QStringLiteral("Friends")});

    const ToolRun text = run({QStringLiteral("list")});
    QCOMPARE(text.exitCode, 0);
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.last().startsWith(QLatin1String("Bruno Stark")), qPrintable(lines.last()));
    QVERIFY2(lines.last().endsWith(contactUris(persons.at(2).toObject()).first()), qPrintable(lines.last()));
}

void LumoPeopleToolTest::proposesDuplicates()
{
    const QJsonArray persons = listPersons();
    QCOMPARE(persons.size(), 3);
    const QSet<QString> adas{persons.at(0).toObject().value(QLatin1String("id")).toString(),
                             persons.at(1).toObject().value(QLatin1String("id")).toString()};

    const ToolRun result = run({QStringLiteral("duplicates"), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    const QJsonArray matches = parseJson(result.out).array();
    QCOMPARE(matches.size(), 1);
    const QJsonObject match = matches.first().toObject();
    const QSet<QString> matched{match.value(QLatin1String("first")).toObject().value(QLatin1String("id")).toString(),
                                match.value(QLatin1String("second")).toObject().value(QLatin1String("id")).toString()};
    QCOMPARE(matched, adas);
    QCOMPARE(match.value(QLatin1String("reasons")).toArray(), QJsonArray{QStringLiteral("NameMatch")});
}

void LumoPeopleToolTest::mergeAndUnmergeRoundTrip()
{
    const QJsonArray before = listPersons();
    QCOMPARE(before.size(), 3);
    const QString adaA = before.at(0).toObject().value(QLatin1String("id")).toString();
    const QString adaB = before.at(1).toObject().value(QLatin1String("id")).toString();
    const QString bruno = before.at(2).toObject().value(QLatin1String("id")).toString();

    const ToolRun merge = run({QStringLiteral("merge"), adaA, adaB});
    QCOMPARE(merge.exitCode, 0);
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));

    const QJsonArray merged = listPersons();
    QCOMPARE(names(merged), (QStringList{"Ada Quill", "Bruno Stark"}));
    QCOMPARE(merged.at(0).toObject().value(QLatin1String("id")).toString(), QStringLiteral("orvel://1"));
    const QStringList mergedUris = contactUris(merged.at(0).toObject());
    QCOMPARE(QSet<QString>(mergedUris.cbegin(), mergedUris.cend()), (QSet<QString>{adaA, adaB}));

    // A contact URI finds its person, which aggregates the e-mail addresses of both cards.
    const ToolRun show = run({QStringLiteral("show"), adaB, QStringLiteral("--json")});
    QCOMPARE(show.exitCode, 0);
    const QJsonObject person = parseJson(show.out).object();
    QCOMPARE(person.value(QLatin1String("id")).toString(), QStringLiteral("orvel://1"));
    QCOMPARE(person.value(QLatin1String("emails")).toArray().size(), 2);
    const ToolRun showText = run({QStringLiteral("show"), QStringLiteral("orvel://1")});
    QCOMPARE(showText.exitCode, 0);
    QVERIFY(showText.out.contains(QLatin1String("Name:      Ada Quill\n")));
    // In the text listing the merged person's contacts follow it.
    const ToolRun listText = run({QStringLiteral("list")});
    QCOMPARE(listText.exitCode, 0);
    QCOMPARE(listText.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);

    const ToolRun duplicates = run({QStringLiteral("duplicates"), QStringLiteral("--json")});
    QCOMPARE(duplicates.exitCode, 0);
    QCOMPARE(parseJson(duplicates.out).array(), QJsonArray());

    // A contact that already belongs to a person cannot join another one.
    const ToolRun again = run({QStringLiteral("merge"), adaA, bruno});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.errorLines.size(), 1);
    QVERIFY2(again.errorLines.first().contains(QLatin1String("orvel://1")), qPrintable(again.errorLines.first()));
    QCOMPARE(listPersons().size(), 2);

    const ToolRun unmerge = run({QStringLiteral("unmerge"), QStringLiteral("orvel://1")});
    QCOMPARE(unmerge.exitCode, 0);
    QCOMPARE(unmerge.errorLines, QStringList());
    QCOMPARE(listPersons(), before);
}

void LumoPeopleToolTest::refusedOperations_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("complaint");
    QTest::newRow("show of an unknown id") << QStringList{"show", "vcard:///nowhere/x.vcf"} << "\"vcard:///nowhere/x.vcf\"";
    QTest::newRow("unmerge of an id stored nowhere") << QStringList{"unmerge", "vcard:///nowhere/x.vcf"} << "\"vcard:///nowhere/x.vcf\"";
    QTest::newRow("unmerge of an unknown person") << QStringList{"unmerge", "orvel://7"} << "\"orvel://7\"";
    QTest::newRow("delete outside the address book") << QStringList{"delete", "vcard:///etc/passwd"} << "\"vcard:///etc/passwd\"";
    QTest::newRow("delete of another scheme") << QStringList{"delete", "other:1"} << "\"other:1\"";
}

void LumoPeopleToolTest::refusedOperations()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, complaint);
    const ToolRun result = run(arguments);
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QVERIFY(!result.errorLines.isEmpty());
    // The tool's own line comes last, after any warning of the libraries.
    QVERIFY2(result.errorLines.last().startsWith(QLatin1String("lumopeople: ")), qPrintable(result.errorLines.last()));
    QVERIFY2(result.errorLines.last().contains(complaint), qPrintable(result.errorLines.last()));
    QCOMPARE(listPersons().size(), 3);
}

void LumoPeopleToolTest::addsAndDeletesContacts()
{
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("name=Cora Lind"), QStringLiteral("email=cora@example.org")}, true);
    QCOMPARE(add.exitCode, 0);
    QCOMPARE(add.errorLines, QStringList());

    const QJsonArray withCora = listPersons();
    QCOMPARE(names(withCora), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark", "Cora Lind"}));
    const QJsonObject cora = withCora.at(3).toObject();
    QCOMPARE(cora.value(QLatin1String("emails")).toArray(), QJsonArray{QStringLiteral("cora@example.org")});

    const QString uri = contactUris(cora).first();
    const ToolRun remove = run({QStringLiteral("delete"), uri});
    QCOMPARE(remove.exitCode, 0);
    QCOMPARE(names(listPersons()), (QStringList{"Ada Quill", "Ada Quill", "Bruno Stark"}));

    const ToolRun removeAgain = run({QStringLiteral("delete"), uri});
    QCOMPARE(removeAgain.exitCode, 1);
    QVERIFY(removeAgain.errorLines.last().contains(uri));
}

void LumoPeopleToolTest::withoutDataSourcesListsNothing()
{
    // A copy of the binary has no plugin directory beside it, so no data source loads and
    // the persons model never reports; the tool must finish anyway.
    const QString lonely = m_dir->filePath(QStringLiteral("lumopeople"));
    QVERIFY(QFile::copy(QStringLiteral(LUMOPEOPLE_TOOL), lonely));
    for (const QString &command : {QStringLiteral("list"), QStringLiteral("duplicates")}) {
        const ToolRun result = run({command, QStringLiteral("--json")}, true, lonely);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.errorLines, QStringList());
        QVERIFY(parseJson(result.out).isArray());
        QCOMPARE(parseJson(result.out).array(), QJsonArray());
    }
}

void LumoPeopleToolTest::databaseOptionKeepsDefaultDatabaseUntouched()
{
    const QString defaultDatabase = m_dir->filePath(QStringLiteral("data/orvel/persondb"));
    const QStringList ids{QStringLiteral("vcard:///a.vcf"), QStringLiteral("vcard:///b.vcf")};
    QCOMPARE(run(QStringList{QStringLiteral("merge")} + ids).exitCode, 0);
    QVERIFY(QFile::exists(m_database));
    QVERIFY(!QFile::exists(defaultDatabase));

    // Without the option the same merge goes to the default database, which is still empty.
    const ToolRun merge = run(QStringList{QStringLiteral("merge")} + ids, false);
    QCOMPARE(merge.exitCode, 0);
    QCOMPARE(merge.out, QStringLiteral("orvel://1\n"));
    QVERIFY(QFile::exists(defaultDatabase));
}

QTEST_GUILESS_MAIN(LumoPeopleToolTest)

#include "tst_lumopeopletool.moc"
