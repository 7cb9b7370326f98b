// SPDX-License-Identifier: LGPL-2.1-or-later
// The tool's sync command against a real CardDAV server and scripted ones that misbehave,
// and the cache that the other commands read.
#include "radicaleserver.h"
#include "scriptedhttpserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{
// What one run of the tool left behind, in a form that tests can compare directly.
struct ToolRun {
    // Stays -1 when the tool hung, crashed or was killed, which no expected exit status of these
    // tests equals.
    int status = -1;
    QStringList output; ///< the lines of standard output, sorted
    QString errors;
};

// Built from bytes, as putCard() receives them. The UIDs match the file names on the server, such
// as a1 for a1.vcf.
QByteArray card(const QByteArray &uid, const QByteArray &name)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:" + uid + "\r\nFN:" + name + "\r\nEND:VCARD\r\n";
}
}

class LumoPeopleSyncTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    // Runs before every test and every data row, so each starts with a fresh folder and server.
    void init();
    void cleanup();

    void syncReportsEveryAccountAndItsChanges();
    void listShowsTheCacheWithTheServerDown();
    void noAccountIsNoFailure();
    void refusedAccountFailsTheSync();
    void goneAddressBookIsCountedAndNamed();
    void syncCoversEverySourceThatCan_data();
    void syncCoversEverySourceThatCan();
    void syncWithoutSuchSourceIsRefused();
    void changesEndWithTheAnswerOfTheSource_data();
    void changesEndWithTheAnswerOfTheSource();
    void stalledServerFailsItsAccount_data();
    void stalledServerFailsItsAccount();
    void addAndDeleteReachTheServer_data();
    void addAndDeleteReachTheServer();
    void addAndDeleteSayWhyTheServerIsOutOfReach_data();
    void addAndDeleteSayWhyTheServerIsOutOfReach();

private:
    /** Writes the account file of @p name on the server, with @p password and any @p settings lines. */
    bool writeAccount(const QString &name, const QString &password, const QByteArray &settings = QByteArray(),
                      QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner, const QUrl &url = QUrl()) const;
    // Runs the tool to its end in m_environment, so changes to the environment must come before
    // the call.
    ToolRun run(const QStringList &arguments) const;

    // Held by pointer so that init() can make a new folder for each test and cleanup() can remove
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RadicaleServer> m_server;
    // Built anew by init(), so a variable that one test inserts does not reach the next.
    QProcessEnvironment m_environment;
};

void LumoPeopleSyncTest::initTestCase()
{
    // Test mode applies to this process and is not passed on to the tool. The tool is kept off the
    // user's folders by the XDG variables that init() sets.
    QStandardPaths::setTestModeEnabled(true);
}

void LumoPeopleSyncTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("accounts")));
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("contacts")));
    m_server = std::make_unique<RadicaleServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // Many tests rely on this stock: two cards in one book and one in the other. It is why a first
    // sync reports "3 added", and why losing the home book reports "1 removed".
    QVERIFY(m_server->createAddressBook(QStringLiteral("/ann/work/"), QStringLiteral("Work")));
    QVERIFY(m_server->createAddressBook(QStringLiteral("/ann/home/"), QStringLiteral("Home")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Work")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a2.vcf"), card("a2", "Bob Work")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h1.vcf"), card("h1", "Carl Home")));

    m_environment = QProcessEnvironment::systemEnvironment();
    // The tool finds its plugins relative to itself.
    m_environment.remove(QStringLiteral("QT_PLUGIN_PATH"));
    // Tests compare the error output word for word or count its lines, so logging rules inherited
    // from the developer's session would make them fail.
    m_environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    m_environment.insert(QStringLiteral("LUMOPEOPLE_CARDDAV_CONFIG"), m_dir->filePath(QStringLiteral("accounts")));
    m_environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), m_dir->filePath(QStringLiteral("contacts")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir->filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir->filePath(QStringLiteral("cache")));
    // With the configuration, cache and data folders all inside the temporary folder, no run sees
    // what another test or the user stored.
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
}

void LumoPeopleSyncTest::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

bool LumoPeopleSyncTest::writeAccount(const QString &name, const QString &password, const QByteArray &settings,
                                      QFile::Permissions permissions, const QUrl &url) const
{
    // The file name becomes the name of the account in the messages and in the contact URIs. A
    // second call with the same name replaces the file.
    QFile file(m_dir->filePath(QStringLiteral("accounts/%1.conf").arg(name)));
    // An empty URL stands for the root of the test server. The settings come last and so still
    // belong to the [General] section.
    const QByteArray text = "[General]\nurl=" + (url.isEmpty() ? m_server->url() : url).toEncoded() + "\nuser="
        + RadicaleServer::User.toUtf8() + "\npassword=" + password.toUtf8() + "\n" + settings;
    // The steps stop at the first failure. Comparing the size also catches a write that stored
    // only part of the text.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.setPermissions(permissions);
}

ToolRun LumoPeopleSyncTest::run(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(LUMOPEOPLE_TOOL), arguments);
    ToolRun result;
    // Only a guard against a hanging tool, far beyond any normal run. The events go on
    // meanwhile, for a scripted server of the test.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 120000)) {
        // A tool that hangs yields the untouched result, with status -1 and no output, so the
        // comparison in the calling test fails.
        process.kill();
        process.waitForFinished();
        return result;
    }
    // exitCode() means nothing after a crash, so a crash is mapped to -1 and cannot pass for a
    // regular status.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting frees the tests from the order in which accounts finish. Expected lists with several
    // lines must be in sorted order too, such as "mine" before "testplugin".
    result.output.sort();
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void LumoPeopleSyncTest::syncReportsEveryAccountAndItsChanges()
{
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    QVERIFY(writeAccount(QStringLiteral("stale"), QStringLiteral("wrong")));
    ToolRun first = run({QStringLiteral("sync")});
    // One failing account is enough for status 1, yet the other account must still have been
    // synchronised in full, as the next comparison shows.
    QCOMPARE(first.status, 1);
    QCOMPARE(first.output, QStringList{QStringLiteral("mine: 3 added, 0 changed, 0 removed")});
    QVERIFY2(first.errors.startsWith(QLatin1String("lumopeople: the account \"stale\" could not be synchronised: ")),
             qPrintable(first.errors));
    QVERIFY2(first.errors.contains(QLatin1String("user name or password")), qPrintable(first.errors));
    // One line feed means one line of errors, so the refusal is reported once and nothing else is
    // mixed in.
    QCOMPARE(first.errors.count(QLatin1Char('\n')), 1);
    // "wrong" is the password of the stale account, which must not appear in the message.
    QVERIFY(!first.errors.contains(QLatin1String("wrong")));

    QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("accounts/stale.conf"))));
    // Three changes of different kinds follow the first sync: a1 is overwritten, h2 is new and a2
    // is deleted. Each gives one of the three counts in the second report.
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a1.vcf"), card("a1", "Ann Changed")));
    QVERIFY(m_server->putCard(QStringLiteral("/ann/home/h2.vcf"), card("h2", "Dora Home")));
    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/work/a2.vcf")), 200);
    const ToolRun second = run({QStringLiteral("sync")});
    QCOMPARE(second.errors, QString());
    QCOMPARE(second.status, 0);
    QCOMPARE(second.output, QStringList{QStringLiteral("mine: 1 added, 1 changed, 1 removed")});

    // Nothing has changed since, so zeros prove that the second sync stored what it had fetched.
    const ToolRun third = run({QStringLiteral("sync")});
    QCOMPARE(third.status, 0);
    QCOMPARE(third.output, QStringList{QStringLiteral("mine: 0 added, 0 changed, 0 removed")});
}

void LumoPeopleSyncTest::listShowsTheCacheWithTheServerDown()
{
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    QCOMPARE(run({QStringLiteral("sync")}).status, 0);
    // A change after the sync is not seen: the listing reads the cache as it stands.
    QVERIFY(m_server->putCard(QStringLiteral("/ann/work/a3.vcf"), card("a3", "Eve Work")));
    m_server->stop();
    // The person database is put into the temporary folder, so the listing starts without stored
    // persons.
    const ToolRun list = run({QStringLiteral("--database"), m_dir->filePath(QStringLiteral("persons.db")), QStringLiteral("list")});
    QCOMPARE(list.status, 0);
    const QString output = list.output.join(QLatin1Char('\n'));
    // The last text checks how a contact URI is made: the account name takes the place of the
    // host, and the path on the server follows.
    for (const char *expected : {"Ann Work", "Bob Work", "Carl Home", "carddav://mine/ann/work/a1.vcf"}) {
        QVERIFY2(output.contains(QLatin1String(expected)), qPrintable(output));
    }
    QVERIFY(!output.contains(QLatin1String("Eve Work")));
}

void LumoPeopleSyncTest::noAccountIsNoFailure()
{
    // init() makes the accounts folder but leaves it empty. The sync then succeeds, with a notice
    // on the error output and nothing on standard output.
    const ToolRun sync = run({QStringLiteral("sync")});
    QCOMPARE(sync.status, 0);
    QCOMPARE(sync.output, QStringList());
    QCOMPARE(sync.errors, QStringLiteral("lumopeople: no account to synchronise\n"));

    // Adding to a named source does need an account, so the same empty folder is a failure here,
    // unlike in the sync.
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("--source"), QStringLiteral("carddav"), QStringLiteral("name=Fay New")});
    QCOMPARE(add.status, 1);
    QCOMPARE(add.errors, QStringLiteral("lumopeople: the data source \"carddav\" did not create the contact: "
                                        "Cannot add a contact: no CardDAV account in \"%1\"\n")
                             .arg(m_dir->filePath(QStringLiteral("accounts"))));
}

void LumoPeopleSyncTest::addAndDeleteReachTheServer_data()
{
    QTest::addColumn<bool>("synchronisedBefore");
    // The second row has no cache when the contact is added, so the tool has to find the address
    // books as part of the command.
    QTest::newRow("account with a cache") << true;
    QTest::newRow("account never synchronised") << false;
}

void LumoPeopleSyncTest::addAndDeleteReachTheServer()
{
    QFETCH(bool, synchronisedBefore);
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    if (synchronisedBefore) {
        QCOMPARE(run({QStringLiteral("sync")}).status, 0);
    }

    // Into the first address book of the account, and nowhere else.
    const ToolRun add = run({QStringLiteral("add"), QStringLiteral("--source"), QStringLiteral("carddav"), QStringLiteral("name=Fay New")});
    QCOMPARE(add.errors, QString());
    QCOMPARE(add.status, 0);
    // The tool prints the URI of the new contact and nothing else, which lets the test use the
    // line as an argument for the delete below.
    QCOMPARE(add.output.size(), 1);
    const QString uri = add.output.constFirst();
    // init() creates the work book before the home book, so "first" does not mean the order of
    // creation.
    const QString prefix = QStringLiteral("carddav://mine/ann/home/");
    QVERIFY2(uri.startsWith(prefix), qPrintable(uri));
    const QString path = uri.mid(QStringLiteral("carddav://mine").size());
    QCOMPARE(m_server->curl("GET", path), 200);
    // The contact must not be stored in the local folder as well.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("contacts"))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    const ToolRun listed = run({QStringLiteral("list")});
    // No sync ran in between, so the add itself must have brought the contact into the cache. The
    // count of one also rules out a duplicate.
    QCOMPARE(listed.output.join(QLatin1Char('\n')).count(QLatin1String("Fay New")), 1);

    // A contact of the server goes from it, and from the listing at once.
    const ToolRun remove = run({QStringLiteral("delete"), uri});
    QCOMPARE(remove.errors, QString());
    QCOMPARE(remove.status, 0);
    QCOMPARE(m_server->curl("GET", path), 404);
    QVERIFY(!run({QStringLiteral("list")}).output.join(QLatin1Char('\n')).contains(QLatin1String("Fay New")));
    // This card was put on the server by init() and not created by the tool, so the delete is not
    // limited to contacts the tool added.
    const QString bob = QStringLiteral("carddav://mine/ann/work/a2.vcf");
    QCOMPARE(run({QStringLiteral("delete"), bob}).status, 0);
    QCOMPARE(m_server->curl("GET", QStringLiteral("/ann/work/a2.vcf")), 404);

    // Without --source the contact folder takes it, and the server does not.
    QCOMPARE(run({QStringLiteral("add"), QStringLiteral("name=Gus Local")}).status, 0);
    // Zeros show two things: the cache already reflected the add and both deletes, and the local
    // contact was not sent to the server, where it would count as added.
    QCOMPARE(run({QStringLiteral("sync")}).output, QStringList{QStringLiteral("mine: 0 added, 0 changed, 0 removed")});
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("contacts"))).entryList(QDir::Files).size(), 1);
}

void LumoPeopleSyncTest::addAndDeleteSayWhyTheServerIsOutOfReach_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Only the start of the message is compared, since what follows the colon is the reason for
    // the lost connection and can vary.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("add") << QStringList{"add", "--source", "carddav", "name=Fay New"}
                         << "lumopeople: the data source \"carddav\" did not create the contact: the account \"mine\" could not be synchronised: ";
    QTest::newRow("delete") << QStringList{"delete", "carddav://mine/ann/work/a1.vcf"}
                            << "lumopeople: no data source deleted the contact \"carddav://mine/ann/work/a1.vcf\": the account \"mine\" could not be synchronised: ";
}

void LumoPeopleSyncTest::addAndDeleteSayWhyTheServerIsOutOfReach()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refusal);

    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    // Fills the cache while the server still runs, so that the failed change below has something
    // it could damage.
    QCOMPARE(run({QStringLiteral("sync")}).status, 0);
    m_server->stop();
    const ToolRun refused = run(arguments);
    QCOMPARE(refused.status, 1);
    QVERIFY2(refused.errors.startsWith(refusal), qPrintable(refused.errors));
    // The refusal has to fit on one line, with the reason in the same message.
    QCOMPARE(refused.errors.count(QLatin1Char('\n')), 1);
    // The cache stays as it was.
    QCOMPARE(run({QStringLiteral("list")}).output.join(QLatin1Char('\n')).count(QLatin1String("carddav://mine/")), 3);
}

void LumoPeopleSyncTest::refusedAccountFailsTheSync()
{
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    // The password is right and only the rights of the file differ, so the refusal must come from
    // the file and not from the server.
    QVERIFY(writeAccount(QStringLiteral("shared"), RadicaleServer::Password, QByteArray(),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const ToolRun sync = run({QStringLiteral("sync")});
    QCOMPARE(sync.status, 1);
    // The refused account does not keep the other one from being synchronised.
    QCOMPARE(sync.output, QStringList{QStringLiteral("mine: 3 added, 0 changed, 0 removed")});
    QVERIFY2(sync.errors.startsWith(QLatin1String("lumopeople: the account \"shared\" could not be synchronised: its file \"")),
             qPrintable(sync.errors));
    QVERIFY2(sync.errors.contains(QLatin1String("others can read it")), qPrintable(sync.errors));
    QCOMPARE(sync.errors.count(QLatin1Char('\n')), 1);
}

void LumoPeopleSyncTest::goneAddressBookIsCountedAndNamed()
{
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    QCOMPARE(run({QStringLiteral("sync")}).status, 0);
    // Deletes the whole collection with the card h1 in it, not the card by itself.
    QCOMPARE(m_server->curl("DELETE", QStringLiteral("/ann/home/")), 200);
    const ToolRun sync = run({QStringLiteral("sync")});
    // A vanished book is reported on the error output but is no failure, so the status stays 0.
    // Its card still counts as removed.
    QCOMPARE(sync.status, 0);
    QCOMPARE(sync.output, QStringList{QStringLiteral("mine: 0 added, 0 changed, 1 removed")});
    // Resolved against the address of the running server, since the message names the book by its
    // full URL.
    const QString home = m_server->url().resolved(QUrl(QStringLiteral("/ann/home/"))).toDisplayString();
    QCOMPARE(sync.errors, QStringLiteral("lumopeople: the address book \"%1\" of the account \"mine\" is gone from the server: "
                                         "1 contact removed\n").arg(home));
}

void LumoPeopleSyncTest::syncCoversEverySourceThatCan_data()
{
    QTest::addColumn<QString>("otherError");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QString>("errors");
    const QString mine = QStringLiteral("mine: 3 added, 0 changed, 0 removed");
    QTest::newRow("both sources synchronise")
        << QString() << 0 << QStringList{mine, QStringLiteral("testplugin: 2 added, 0 changed, 0 removed")} << QString();
    // The failing source gives status 1 and an error line but no line of output, while the CardDAV
    // account is still reported.
    QTest::newRow("the other source fails") << QStringLiteral("its server is down") << 1 << QStringList{mine}
                                            << QStringLiteral("lumopeople: the account \"testplugin\" could not be synchronised: its server is down\n");
}

void LumoPeopleSyncTest::syncCoversEverySourceThatCan()
{
    QFETCH(QString, otherError);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    QFETCH(QString, errors);
    QVERIFY(writeAccount(QStringLiteral("mine"), RadicaleServer::Password));
    // init() removed this variable, so only tests that set it load the test plugin. The tool's own
    // CardDAV source still loads, as the "mine" line in both rows shows.
    m_environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMO_TEST_SOURCE_PLUGIN_DIR));
    // The variable is set only in the failing row, so the successful row runs the plugin without
    // it.
    if (!otherError.isEmpty()) {
        m_environment.insert(QStringLiteral("TESTPLUGIN_SYNC_ERROR"), otherError);
    }
    const ToolRun sync = run({QStringLiteral("sync")});
    QCOMPARE(sync.errors, errors);
    QCOMPARE(sync.output, output);
    QCOMPARE(sync.status, status);
}

void LumoPeopleSyncTest::syncWithoutSuchSourceIsRefused()
{
    // A copy of the binary has no plugin directory beside it, so no data source loads.
    const QString program = m_dir->filePath(QStringLiteral("lumopeople"));
    // QFile::copy() takes over the permissions, so the copy can be executed.
    QVERIFY(QFile::copy(QStringLiteral(LUMOPEOPLE_TOOL), program));
    QProcess process;
    process.setProcessEnvironment(m_environment);
    // run() starts the installed tool, so the copy needs a process of its own. A blocking wait
    // will do here, as no server in this process has to answer meanwhile.
    process.start(program, {QStringLiteral("sync")});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // The whole error output is compared, so even one additional warning about missing plugins
    // would fail the test.
    QCOMPARE(process.readAllStandardError(), QByteArray("lumopeople: no data source that can synchronise is installed\n"));
}

void LumoPeopleSyncTest::changesEndWithTheAnswerOfTheSource_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("output");
    // A successful delete prints nothing, whereas an add prints the URI of the new contact.
    QTest::newRow("delete") << QStringList{QStringLiteral("delete"), QStringLiteral("testplugin:alice")} << QStringList();
    QTest::newRow("add") << QStringList{QStringLiteral("add"), QStringLiteral("--source"), QStringLiteral("testplugin"), QStringLiteral("name=Zed")}
                         << QStringList{QStringLiteral("testplugin:Zed")};
}

void LumoPeopleSyncTest::changesEndWithTheAnswerOfTheSource()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, output);
    // A source that synchronises, whose account takes each change at once: the tool waits
    // for its answer, which comes before the change returns, not for its own timeout,
    // which is beyond the guard of run().
    m_environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMO_TEST_SOURCE_PLUGIN_DIR));
    // The arguments of the row follow the database option, so the command itself comes after it.
    const ToolRun change = run(QStringList{QStringLiteral("--database"), m_dir->filePath(QStringLiteral("persons.db"))} + arguments);
    QCOMPARE(change.errors, QString());
    QCOMPARE(change.status, 0);
    QCOMPARE(change.output, output);
}

void LumoPeopleSyncTest::stalledServerFailsItsAccount_data()
{
    QTest::addColumn<int>("trickleInterval"); // 0: silent after the headers
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("error");
    // Bytes keep arriving, so a limit on silence would not end the request. The limit on the whole
    // request has to do it, after half a second.
    QTest::newRow("a byte now and then") << 50 << QByteArray("requestTimeout=0.5\n")
                                         << QStringLiteral("did not answer in full within 0.5 s");
    // Here nothing comes after the headers, so the limit on silence ends the request, and the
    // message names that cause instead.
    QTest::newRow("headers, then silence") << 0 << QByteArray("idleTimeout=0.5\n") << QStringLiteral("sent nothing for 0.5 s");
}

void LumoPeopleSyncTest::stalledServerFailsItsAccount()
{
    QFETCH(int, trickleInterval);
    QFETCH(QByteArray, settings);
    QFETCH(QString, error);
    // One address book, found at once; its changes stall, its ETag listing is empty.
    ScriptedHttpServer stalling([trickleInterval](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        // A WebDAV multistatus with a single entry, whose resource type marks it as an address
        // book. It contains no card, so the same answer also serves as a listing without cards.
        const QByteArray book("<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                              "<D:response><D:href>/ann/work/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/>"
                              "<C:addressbook/></D:resourcetype></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                              "</D:response></D:multistatus>");
        // Every PROPFIND is answered in full and every other method stalls, so the account gets
        // past finding its book and hangs on a later request.
        if (request.method == "PROPFIND") {
            ScriptedHttpServer::answer(socket, 207, "Content-Type: application/xml\r\n", book);
        } else if (trickleInterval > 0) {
            ScriptedHttpServer::answerTrickling(socket, trickleInterval);
        } else {
            ScriptedHttpServer::answerThenFallSilent(socket);
        }
    });
    // The server has to listen before the account is written, because the account file contains
    // its URL. It answers from the event loop of this process, which run() keeps going while it
    // waits.
    QVERIFY(stalling.listen());
    QVERIFY(writeAccount(QStringLiteral("slow"), RadicaleServer::Password, settings, QFile::ReadOwner | QFile::WriteOwner,
                         stalling.url().resolved(QUrl(QStringLiteral("/ann/work/")))));
    const ToolRun sync = run({QStringLiteral("sync")});
    QCOMPARE(sync.status, 1);
    QCOMPARE(sync.output, QStringList());
    QVERIFY2(sync.errors.startsWith(QLatin1String("lumopeople: the account \"slow\" could not be synchronised: ")),
             qPrintable(sync.errors));
    // The two rows expect different texts, so the test also tells which of the two limits ended
    // the request.
    QVERIFY2(sync.errors.contains(error), qPrintable(sync.errors));
    QCOMPARE(sync.errors.count(QLatin1Char('\n')), 1);
}

// An event loop without a graphical application is enough: it drives the scripted server and the
// wait for the tool.
QTEST_GUILESS_MAIN(LumoPeopleSyncTest)

#include "tst_lumopeoplesync.moc"
