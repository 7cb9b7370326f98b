// SPDX-License-Identifier: LGPL-2.1-or-later
// The CardDAV source's rules on accounts, URLs and hrefs, and its reading of server answers.
#include "carddavaccount.h"
#include "carddavaccountsource.h"
#include "carddavaddressbook.h"
#include "carddavbodydecoder.h"
#include "carddavcache.h"
#include "carddavclient.h"
#include "carddavdatasource.h"
#include "carddavdiscovery.h"
#include "carddavxml.h"
#include "scriptedhttpserver.h"

#include <LumoPeopleBackend/abstracteditablecontact.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// In bytes, so 1 MiB. It is handed to each decode() call, and the largest test body is a multiple
// of it.
constexpr int DecodingLimit = 1024 * 1024;
// In milliseconds. This is only the upper bound of a wait: the waits below return as soon as the
// awaited thing happens.
constexpr int AnswerTimeout = 30 * 1000;

// A card as the server stores it: CR LF, a line folded, lines the client has no use for.
const QByteArray ServerCard("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a1\r\nFN:Ann Work\r\nN:Work;Ann;;;\r\n"
                            "NOTE:A note long enough for the server to fold it onto a sec\r\n ond line\r\n"
                            "X-OTHER-APP;X-FLAG=1:kept as it is\r\nEND:VCARD\r\n");
}

// Qt Test runs the private slots in the order of their declaration, initTestCase() before the
// others. A slot ending in _data fills the table for the slot of the same name, which then runs
// once for each row and gets its values through QFETCH.
class CardDavPartsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void foldersOfTheTestMode();
    void withoutAccountsCompleteAtOnce_data();
    void withoutAccountsCompleteAtOnce();
    void accountFile_data();
    void accountFile();
    void filesThatAreNoAccountsAreNamed();
    void compressedBodies_data();
    void compressedBodies();
    void accountTimeouts_data();
    void accountTimeouts();
    void allowedUrl_data();
    void allowedUrl();
    void hrefInsideAddressBook_data();
    void hrefInsideAddressBook();
    void multiStatus();
    void cacheFileName_data();
    void cacheFileName();
    void invalidSyncToken();
    void editChangesOnlyTheEditedLineOfTheServersCard_data();
    void editChangesOnlyTheEditedLineOfTheServersCard();
    void loadRemovesTheFilesOfKilledWrites();
};

void CardDavPartsTest::initTestCase()
{
    // Has to come before any path is asked for, as it changes what
    // QStandardPaths::writableLocation() returns for the whole process.
    QStandardPaths::setTestModeEnabled(true);
}

void CardDavPartsTest::foldersOfTheTestMode()
{
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    // With the variable gone, folder() has to fall back on its default below the configuration
    // folder.
    qunsetenv(CardDavAccount::FolderVariable.data());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString accounts = CardDavAccount::folder();
    // Put back before the first check: a failing QVERIFY leaves the function at once, and the
    // later tests would then run without the variable.
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    // Test mode keeps both away from the user's own folders.
    QVERIFY2(config.contains(QLatin1String("qttest")), qPrintable(config));
    QVERIFY2(cache.contains(QLatin1String("qttest")), qPrintable(cache));
    // The account folder comes without a slash at its end, the cache root with one, so a file name
    // can be appended directly only to the latter.
    QCOMPARE(accounts, config + QLatin1String("/lumopeople/carddav"));
    QCOMPARE(CardDavCache::root(), cache + QLatin1String("/lumopeople/carddav/"));
}

void CardDavPartsTest::withoutAccountsCompleteAtOnce_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty accounts folder") << true;
    QTest::newRow("no accounts folder") << false;
}

void CardDavPartsTest::withoutAccountsCompleteAtOnce()
{
    QFETCH(bool, folderExists);
    QTemporaryDir folder;
    // The temporary folder itself exists in both rows. Only its child "missing" is never created,
    // which gives a path that is sure to be absent.
    const QString accounts = folderExists ? folder.path() : folder.filePath(QStringLiteral("missing"));
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    qputenv(CardDavAccount::FolderVariable.data(), accounts.toUtf8());

    CardDavDataSource source(nullptr, {});
    const QSharedPointer<Orvel::AllContactsMonitor> monitor = source.allContactsMonitor();
    // The accounts folder must have been read by now, as from here on the variable points to the
    // configured one again.
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    QVERIFY(monitor);
    // The spies miss whatever was emitted earlier, so the completion has to come after the monitor
    // was handed out, when a user of it has had the chance to connect.
    QSignalSpy complete(monitor.data(), &Orvel::AllContactsMonitor::initialFetchComplete);
    QSignalSpy finished(&source, &CardDavDataSource::synchronizationFinished);
    source.synchronize();
    // A single pass delivers signals that were queued. There is no waiting here, so an answer that
    // needed a timer or the network would fail the counts below.
    QCoreApplication::processEvents();
    // Exactly one: neither a missing completion nor a second one, from synchronize() for example,
    // is accepted.
    QCOMPARE(complete.size(), 1);
    QCOMPARE(complete.constFirst().at(0).toBool(), true);
    QCOMPARE(finished.size(), 1);
    QVERIFY(monitor->contacts().isEmpty());
    QVERIFY(source.accounts().isEmpty());
    // No account source, connection or password command was made.
    QVERIFY(source.findChildren<QObject *>().isEmpty());
}

void CardDavPartsTest::accountFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("ownerOnly");
    // A fragment of the expected message. An empty one means that reading must succeed, and only
    // then are the command and password columns compared.
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("password");

    const QByteArray url = "url=https://dav.example.org/\nuser=ann\n";
    QTest::newRow("password in an owner-only file") << url + "password=s3cret\n" << true << QString() << QStringList()
                                                    << QStringLiteral("s3cret");
    // The next row has the same open permissions but is accepted, since a command in the file
    // gives away no password.
    QTest::newRow("password readable by others") << url + "password=s3cret\n" << false << QStringLiteral("chmod 600")
                                                 << QStringList() << QString();
    QTest::newRow("command line") << url + "passwordCommand=pass show dav\n" << false << QString()
                                  << QStringList{QStringLiteral("pass"), QStringLiteral("show"), QStringLiteral("dav")}
                                  << QString();
    // The comma form keeps "my dav" as one argument, while the form above is split at its spaces
    // into three words. Arguments containing spaces therefore need the list.
    QTest::newRow("command as a list") << url + "passwordCommand=pass, show, my dav\n" << false << QString()
                                            << QStringList{QStringLiteral("pass"), QStringLiteral("show"), QStringLiteral("my dav")}
                                            << QString();
    QTest::newRow("plain http elsewhere") << QByteArray("url=http://dav.example.org/\n") << true << QStringLiteral("https")
                                          << QStringList() << QString();
    QTest::newRow("no url") << QByteArray("user=ann\n") << true << QStringLiteral("\"url\"") << QStringList() << QString();
}

void CardDavPartsTest::accountFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, ownerOnly);
    QFETCH(QString, problem);
    QFETCH(QStringList, command);
    QFETCH(QString, password);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("work.conf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + content);
    file.close();
    // Owner read and write is mode 0600. The group and other bits added below make it 0644, the
    // case in which a stored password is refused.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (!ownerOnly) {
        permissions |= QFile::ReadGroup | QFile::ReadOther;
    }
    // Set explicitly, as the permissions a new file gets depend on the umask of whoever runs the
    // test.
    QVERIFY(file.setPermissions(permissions));

    QString found;
    const CardDavAccount account = CardDavAccount::read(path, &found);
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
        // The name is not in the file's content: it is the file name without ".conf".
        QCOMPARE(account.name, QStringLiteral("work"));
        QCOMPARE(account.passwordCommand, command);
        QCOMPARE(account.password, password);
    } else {
        QVERIFY2(found.contains(problem), qPrintable(found));
        // An account that could not be read comes back with an empty name, which lets a caller
        // tell it from a usable one.
        QVERIFY(account.name.isEmpty());
        // Messages may end up in logs. This matters in the row with the password readable by
        // others, where the refused file does contain it.
        QVERIFY(!found.contains(QLatin1String("s3cret")));
    }
}

void CardDavPartsTest::filesThatAreNoAccountsAreNamed()
{
    QTemporaryDir folder;
    // Of the four files that are no accounts, the expected warning names two. It leaves out
    // server.pem, which work.conf mentions as its caFile, and the hidden swap file.
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("work.conf"), "[General]\nurl=https://dav.example.org/\ncaFile=server.pem\n"},
        {QStringLiteral("server.pem"), "certificate"},
        {QStringLiteral("home.ini"), "[General]\nurl=https://dav.example.org/\n"},
        {QStringLiteral("notes.txt"), "notes"},
        {QStringLiteral(".work.conf.swp"), "an editor's"},
    };
    for (const auto &entry : files) {
        QFile file(folder.filePath(entry.first));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(entry.second), qint64(entry.second.size()));
    }
    // Must precede load(). The text has to match exactly, including the order of the names, and
    // the test fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("CardDAV account folder \"%1\": not read, as account files end in \".conf\": \"home.ini\", \"notes.txt\"")
                                        .arg(folder.path())));
    const QVector<CardDavAccount> accounts = CardDavAccount::load(folder.path());
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.constFirst().name, QStringLiteral("work"));
}

void CardDavPartsTest::compressedBodies_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("text"); // what the body decodes to, whole
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("complete");
    const QByteArray text("<multistatus xmlns=\"DAV:\"/>");
    // qCompress() writes the zlib format, after four bytes of length.
    const QByteArray deflated = qCompress(text).mid(4);
    const QByteArray huge(64 * DecodingLimit, ' ');
    QTest::newRow("none") << QByteArray() << text << text << true << true;
    QTest::newRow("deflate") << QByteArray("deflate") << deflated << text << true << true;
    // A zlib stream ends in a four-byte checksum, so cutting six bytes takes that and the last two
    // bytes of compressed data. What arrived is still sound, only not complete. The capital letter
    // checks that the encoding's name is matched regardless of case.
    QTest::newRow("deflate cut short") << QByteArray("Deflate") << deflated.left(deflated.size() - 6) << text << true << false;
    // Plain text labelled as gzip lacks the gzip header, so decoding must report failure instead
    // of passing the bytes through.
    QTest::newRow("no compressed data") << QByteArray("gzip") << text << text << false << false;
    // 64 MiB of spaces shrink to a small body. It counts as sound because nothing in it is
    // malformed, and as not complete because decoding stops early.
    QTest::newRow("far beyond the limit") << QByteArray("deflate") << qCompress(huge).mid(4) << huge << true << false;
}

void CardDavPartsTest::compressedBodies()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, text);
    QFETCH(bool, sound);
    QFETCH(bool, complete);
    CardDavBodyDecoder decoder(encoding);
    QByteArray result;
    // In two parts, as a body arrives.
    const int half = body.size() / 2;
    // decode() appends to the result, so both halves add up to the whole text. After a failure the
    // second half is not fed in. Passing the limit is no failure: decode() still returns true, and
    // the caller has to look at the size of the result.
    QCOMPARE(decoder.decode(body.left(half), &result, DecodingLimit) && decoder.decode(body.mid(half), &result, DecodingLimit),
             sound);
    QCOMPARE(decoder.isComplete(), complete);
    if (!sound) {
        // After a failure nothing is promised about the bytes already in the result.
        return;
    }
    // Holds for a body cut short too: what was decoded is a true beginning of the text, never
    // altered.
    QVERIFY(text.startsWith(result));
    // Decoding stops within a piece beyond the limit.
    QVERIFY2(result.size() <= DecodingLimit + 64 * 1024, qPrintable(QString::number(result.size())));
    if (complete) {
        QCOMPARE(result.size(), text.size());
    } else if (text.size() > DecodingLimit) {
        // The result has to pass the limit, not stop at it, or a caller could not tell an
        // oversized body from one that just fits. Together with the check above, its size lies
        // between 1048577 and 1114112 bytes.
        QVERIFY(result.size() > DecodingLimit);
    }
}

void CardDavPartsTest::accountTimeouts_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("idle");
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("problem");
    QTest::newRow("unset") << QByteArray() << CardDavClient::IdleTimeout << CardDavClient::RequestTimeout << QString();
    // The file gives seconds, possibly with a fraction, and the account holds milliseconds: 0.5
    // becomes 500 and 120 becomes 120000.
    QTest::newRow("fractions of seconds") << QByteArray("idleTimeout=0.5\nrequestTimeout=120\n") << 500 << 120000 << QString();
    // The zeros in this row and the next are fillers, as timeouts are compared only when no
    // problem is expected.
    QTest::newRow("no number") << QByteArray("idleTimeout=soon\n") << 0 << 0 << QStringLiteral("\"idleTimeout\" must be");
    QTest::newRow("zero") << QByteArray("requestTimeout=0\n") << 0 << 0 << QStringLiteral("\"requestTimeout\" must be");
}

void CardDavPartsTest::accountTimeouts()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, idle);
    QFETCH(int, request);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("work.conf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Uses a command instead of a password because the file keeps its default permissions, with
    // which a stored password could be refused.
    file.write("[General]\nurl=https://dav.example.org/\npasswordCommand=pass\n" + settings);
    file.close();
    QString found;
    const CardDavAccount account = CardDavAccount::read(file.fileName(), &found);
    QVERIFY2(problem.isEmpty() ? found.isEmpty() : found.contains(problem), qPrintable(found));
    if (problem.isEmpty()) {
        QCOMPARE(account.idleTimeout, idle);
        QCOMPARE(account.requestTimeout, request);
    }
}

void CardDavPartsTest::allowedUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << QStringLiteral("https://dav.example.org/") << true;
    QTest::newRow("http elsewhere") << QStringLiteral("http://dav.example.org/") << false;
    QTest::newRow("http localhost") << QStringLiteral("http://localhost:5232/") << true;
    QTest::newRow("http loopback") << QStringLiteral("http://127.0.0.2:5232/") << true;
    QTest::newRow("http loopback v6") << QStringLiteral("http://[::1]:5232/") << true;
    // The host would be allowed, so this row shows that the scheme is checked as well.
    QTest::newRow("ftp") << QStringLiteral("ftp://localhost/") << false;
}

void CardDavPartsTest::allowedUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(CardDavAccount::isAllowedUrl(QUrl(url)), allowed);
}

void CardDavPartsTest::hrefInsideAddressBook_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("inside");
    QTest::newRow("path") << QStringLiteral("/ann/work/a1.vcf") << true;
    QTest::newRow("relative") << QStringLiteral("a1.vcf") << true;
    QTest::newRow("absolute url") << QStringLiteral("https://dav.example.org/ann/work/a1.vcf") << true;
    QTest::newRow("other host") << QStringLiteral("https://evil.example.org/ann/work/a1.vcf") << false;
    QTest::newRow("other port") << QStringLiteral("https://dav.example.org:8443/ann/work/a1.vcf") << false;
    QTest::newRow("other book") << QStringLiteral("/ann/home/a1.vcf") << false;
    QTest::newRow("parent") << QStringLiteral("/ann/work/../home/a1.vcf") << false;
    // The same step upwards with its dots percent-encoded. It must not pass as an ordinary folder
    // name inside the book.
    QTest::newRow("encoded parent") << QStringLiteral("/ann/work/%2e%2e/home/a1.vcf") << false;
    // The address book's own URL is the collection, not a card in it.
    QTest::newRow("the book itself") << QStringLiteral("/ann/work/") << false;
    // Shares the text "/ann/work" with the book, but not the path segment. A comparison of
    // prefixes has to include the slash.
    QTest::newRow("prefix of another book") << QStringLiteral("/ann/workshop/a1.vcf") << false;
}

void CardDavPartsTest::hrefInsideAddressBook()
{
    QFETCH(QString, href);
    QFETCH(bool, inside);
    // The slash at the end matters: without it, the relative href "a1.vcf" would resolve to
    // /ann/a1.vcf, outside the book.
    const QUrl book(QStringLiteral("https://dav.example.org/ann/work/"));
    QCOMPARE(CardDavDiscovery::isInside(book.resolved(QUrl(href)), book), inside);
}

void CardDavPartsTest::cacheFileName_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QStringList>("taken");
    // Whether the last segment of the href may serve as the file name unchanged. Where it is
    // false, some other name must be made up.
    QTest::addColumn<bool>("ownName");
    QTest::newRow("plain") << QStringLiteral("/ann/work/a1.vcf") << QStringList{QStringLiteral("b1.vcf")} << true;
    QTest::newRow("taken") << QStringLiteral("/ann/work/a1.vcf") << QStringList{QStringLiteral("a1.vcf")} << false;
    QTest::newRow("hidden") << QStringLiteral("/ann/work/.a1.vcf") << QStringList() << false;
    QTest::newRow("no suffix") << QStringLiteral("/ann/work/a1") << QStringList() << false;
    QTest::newRow("encoded") << QStringLiteral("/ann/work/a%201.vcf") << QStringList() << false;
}

void CardDavPartsTest::cacheFileName()
{
    QFETCH(QString, href);
    QFETCH(QStringList, taken);
    QFETCH(bool, ownName);
    const QSet<QString> takenNames(taken.begin(), taken.end());
    const QString name = CardDavCache::fileNameFor(href, takenNames);
    QCOMPARE(name == href.section(QLatin1Char('/'), -1), ownName);
    QVERIFY(!takenNames.contains(name));
    // Holds for made-up names too. Names with a leading dot are left to temporary files, such as
    // those in loadRemovesTheFilesOfKilledWrites().
    QVERIFY(name.endsWith(QLatin1String(".vcf")) && !name.startsWith(QLatin1Char('.')));
    // The same href always gets the same name.
    QCOMPARE(CardDavCache::fileNameFor(href, takenNames), name);
}

void CardDavPartsTest::multiStatus()
{
    // The first response has two propstats, and the 404 for its missing displayname must not
    // replace the 200 of the card. The second has a status of its own without any propstat, which
    // is how a removed card is reported.
    const QByteArray xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
                           "<D:response><D:href>/ann/work/a1.vcf</D:href><D:propstat><D:prop><D:getetag>\"e1\"</D:getetag>"
                           "<C:address-data>BEGIN:VCARD&#13;\nEND:VCARD</C:address-data></D:prop>"
                           "<D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                           "<D:propstat><D:prop><D:displayname/></D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat></D:response>"
                           "<D:response><D:href>/ann/work/gone.vcf</D:href><D:status>HTTP/1.1 404 Not Found</D:status></D:response>"
                           "<D:sync-token>tok-2</D:sync-token></D:multistatus>";
    const CardDavXml::MultiStatus answer = CardDavXml::parse(xml);
    QVERIFY(answer.valid);
    QCOMPARE(answer.syncToken, QStringLiteral("tok-2"));
    QCOMPARE(answer.resources.size(), 2);
    QCOMPARE(answer.resources.at(0).status, 200);
    // The quotes belong to the ETag and are kept.
    QCOMPARE(answer.resources.at(0).etag, QByteArray("\"e1\""));
    // The character reference for CR survives XML's line end handling, and with the line feed
    // after it makes CR LF again.
    QCOMPARE(answer.resources.at(0).addressData, QByteArray("BEGIN:VCARD\r\nEND:VCARD"));
    QCOMPARE(answer.resources.at(1).status, 404);
    QVERIFY(!CardDavXml::parse("<html>no</html>").valid);
    // The right root element is not enough: an answer cut off in the middle must not be taken for
    // a full list of cards.
    QVERIFY(!CardDavXml::parse("<D:multistatus xmlns:D=\"DAV:\"><D:response>").valid);
}

void CardDavPartsTest::invalidSyncToken()
{
    QVERIFY(CardDavXml::isInvalidSyncToken("<error xmlns=\"DAV:\"><valid-sync-token/></error>"));
    // The same error element with another condition inside. Only the condition tells that the
    // token was refused, not the root.
    QVERIFY(!CardDavXml::isInvalidSyncToken("<error xmlns=\"DAV:\"><need-privileges/></error>"));
}

void CardDavPartsTest::editChangesOnlyTheEditedLineOfTheServersCard_data()
{
    QTest::addColumn<QByteArray>("addressData");
    QTest::addColumn<bool>("cachedWithLf");
    QByteArray asReferences = ServerCard;
    asReferences.replace("\r\n", "&#13;\n");
    // XML reading makes CR LF a bare LF; a character reference keeps the CR.
    QTest::newRow("line breaks as XML reading leaves them") << ServerCard << false;
    QTest::newRow("line breaks as character references") << asReferences << false;
    QTest::newRow("card cached with LF by an earlier version") << ServerCard << true;
}

void CardDavPartsTest::editChangesOnlyTheEditedLineOfTheServersCard()
{
    QFETCH(QByteArray, addressData);
    QFETCH(bool, cachedWithLf);
    // Every request other than a PUT gets the same list of one card with an unchanging ETag and
    // sync token. The card's data is added only if the body asks for a multiget, so this one
    // answer serves both the listing and the fetching step.
    ScriptedHttpServer server([&addressData](const ScriptedHttpServer::Request &request, QTcpSocket *socket) {
        if (request.method == "PUT") {
            ScriptedHttpServer::answer(socket, 204, "ETag: \"e2\"\r\n", QByteArray());
            return;
        }
        const QByteArray data = request.body.contains("addressbook-multiget")
            ? "<C:address-data>" + addressData + "</C:address-data>"
            : QByteArray();
        ScriptedHttpServer::answer(
            socket, 207, "Content-Type: application/xml\r\n",
            "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
            "<D:response><D:href>/ann/work/a1.vcf</D:href><D:propstat><D:prop><D:getetag>\"e1\"</D:getetag>"
                + data + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>"
                         "<D:sync-token>tok-1</D:sync-token></D:multistatus>");
    });
    QVERIFY(server.listen());
    const QTemporaryDir cache;
    // Declared before the book, which keeps a pointer to it, so that the client is destroyed after
    // the book.
    CardDavClient client(server.url(), QStringLiteral("ann"), QStringLiteral("secret"), {});
    CardDavAddressBook book(QStringLiteral("test"), CardDavCache(cache.path()));
    book.setLocation(server.url().resolved(QUrl(QStringLiteral("/ann/work/"))), QStringLiteral("Work"));
    book.setClient(&client);
    QSignalSpy synchronized(&book, &CardDavAddressBook::synchronized);
    book.synchronize();
    QVERIFY(synchronized.wait(AnswerTimeout));
    // The second argument carries the problem, if there was one.
    QCOMPARE(synchronized.constFirst().at(1).toString(), QString());

    // The cache holds the card as the server has it, as vCard files of other programs are.
    QFile cached(cache.filePath(QStringLiteral("a1.vcf")));
    // Opened for writing too, since one row replaces the content after the comparison.
    QVERIFY(cached.open(QIODevice::ReadWrite));
    QCOMPARE(cached.readAll(), ServerCard);
    if (cachedWithLf) {
        QVERIFY(cached.resize(0));
        // Each CR LF loses one byte, and the card has nine line ends, so nine bytes fewer are
        // written than ServerCard holds.
        QVERIFY(cached.write(QByteArray(ServerCard).replace("\r\n", "\n")) == ServerCard.size() - ServerCard.count('\n'));
    }
    // Closing flushes the replaced card, which has to be in the file before the edit.
    cached.close();

    const QMap<QString, Orvel::AbstractContact::Ptr> contacts = book.contacts();
    QCOMPARE(contacts.size(), 1);
    // Contacts are handed out as plain AbstractContact, and the cast gives null for one that
    // cannot be edited. The raw pointer stays valid because the contacts map holds a shared
    // pointer to the end of the test.
    auto *contact = dynamic_cast<Orvel::AbstractEditableContact *>(contacts.first().data());
    QVERIFY(contact);
    // True here does not yet mean that the server has the change. The upload is awaited separately
    // below.
    QVERIFY(contact->setCustomProperty(Orvel::AbstractContact::NameProperty, QStringLiteral("Ann Edited")));
    const auto puts = [&server] {
        QVector<ScriptedHttpServer::Request> found;
        for (const ScriptedHttpServer::Request &request : server.requests()) {
            if (request.method == "PUT") {
                found.append(request);
            }
        }
        return found;
    };
    // Calls the lambda again on each try while events are processed, until the one upload has
    // arrived or the time is up.
    QTRY_COMPARE_WITH_TIMEOUT(puts().size(), 1, AnswerTimeout);
    QCOMPARE(puts().constFirst().path, QByteArray("/ann/work/a1.vcf"));
    // Everything but the FN line must come back byte for byte: the folded note, the unknown X-
    // line and even N, which still says Ann Work. In the LF row the upload has CR LF again,
    // although the cached file had none.
    QCOMPARE(puts().constFirst().body, QByteArray(ServerCard).replace("FN:Ann Work\r\n", "FN:Ann Edited\r\n"));
}

void CardDavPartsTest::loadRemovesTheFilesOfKilledWrites()
{
    QProcess ended;
    // Gives the number of a real process that has already ended, as a write that was killed would
    // leave behind.
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    // Has to be read while the process is known to be started, as QProcess returns 0 once it has
    // ended.
    const qint64 endedProcess = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QTemporaryDir folder;
    const CardDavCache cache(folder.path());
    CardDavCache::State state;
    state.url = QUrl(QStringLiteral("http://127.0.0.1/ann/work/"));
    QVERIFY(cache.writeState(state));
    // A process number means something only on its own machine, so the host name is part of the
    // file name. On a host "box", process 4242 would leave ".a1.vcf.lumopeople-box-4242-k1.tmp".
    const QString marker = QStringLiteral(".lumopeople-") + QString::fromLatin1(QUrl::toPercentEncoding(QSysInfo::machineHostName()));
    const QString killed = QStringLiteral(".a1.vcf%1-%2-k1.tmp").arg(marker).arg(endedProcess);
    // The test's own process is certainly alive, so this stands for a write that is still going on
    // and must not lose its file.
    const QString running = QStringLiteral(".a2.vcf%1-%2-k2.tmp").arg(marker).arg(QCoreApplication::applicationPid());
    // Has no marker and no process number, so nothing tells that this program made it. It has to
    // be left alone.
    const QString others = QStringLiteral(".a3.vcf.tmp");
    for (const QString &name : {killed, running, others}) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    CardDavAddressBook book(QStringLiteral("test"), cache);
    QVERIFY(book.load());
    QVERIFY(!QFile::exists(folder.filePath(killed)));
    QVERIFY(QFile::exists(folder.filePath(running)));
    QVERIFY(QFile::exists(folder.filePath(others)));
}

// Provides a main() with a QCoreApplication, which is enough for the event loop and sockets and
// needs no display.
QTEST_GUILESS_MAIN(CardDavPartsTest)

#include "tst_carddavparts.moc"
