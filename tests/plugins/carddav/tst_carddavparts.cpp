// The CardDAV source's rules on accounts, URLs and hrefs, and its reading of server answers.
#include "carddavaccount.h"
#include "carddavaccountsource.h"
#include "carddavbodydecoder.h"
#include "carddavcache.h"
#include "carddavdatasource.h"
#include "carddavdiscovery.h"
#include "carddavxml.h"

#include <LumoPeopleBackend/allcontactsmonitor.h>

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
constexpr int DecodingLimit = 1024 * 1024;
}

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
};

void CardDavPartsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void CardDavPartsTest::foldersOfTheTestMode()
{
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    qunsetenv(CardDavAccount::FolderVariable.data());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString accounts = CardDavAccount::folder();
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    // Test mode keeps both away from the user's own folders.
    QVERIFY2(config.contains(QLatin1String("qttest")), qPrintable(config));
    QVERIFY2(cache.contains(QLatin1String("qttest")), qPrintable(cache));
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
    const QString accounts = folderExists ? folder.path() : folder.filePath(QStringLiteral("missing"));
    const QByteArray configured = qgetenv(CardDavAccount::FolderVariable.data());
    qputenv(CardDavAccount::FolderVariable.data(), accounts.toUtf8());

    CardDavDataSource source(nullptr, {});
    const QSharedPointer<Orvel::AllContactsMonitor> monitor = source.allContactsMonitor();
    qputenv(CardDavAccount::FolderVariable.data(), configured);
    QVERIFY(monitor);
    QSignalSpy complete(monitor.data(), &Orvel::AllContactsMonitor::initialFetchComplete);
    QSignalSpy finished(&source, &CardDavDataSource::synchronizationFinished);
    source.synchronize();
    QCoreApplication::processEvents();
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
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("password");

    const QByteArray url = "url=https://dav.example.org/\nuser=ann\n";
    QTest::newRow("password in an owner-only file") << url + "password=s3cret\n" << true << QString() << QStringList()
                                                    << QStringLiteral("s3cret");
    QTest::newRow("password readable by others") << url + "password=s3cret\n" << false << QStringLiteral("chmod 600")
                                                 << QStringList() << QString();
    QTest::newRow("command line") << url + "passwordCommand=pass show dav\n" << false << QString()
                                  << QStringList{QStringLiteral("pass"), QStringLiteral("show"), QStringLiteral("dav")}
                                  << QString();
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
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (!ownerOnly) {
        permissions |= QFile::ReadGroup | QFile::ReadOther;
    }
    QVERIFY(file.setPermissions(permissions));

    QString found;
    const CardDavAccount account = CardDavAccount::read(path, &found);
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
        QCOMPARE(account.name, QStringLiteral("work"));
        QCOMPARE(account.passwordCommand, command);
        QCOMPARE(account.password, password);
    } else {
        QVERIFY2(found.contains(problem), qPrintable(found));
        QVERIFY(account.name.isEmpty());
        QVERIFY(!found.contains(QLatin1String("s3cret")));
    }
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
    QTest::newRow("deflate cut short") << QByteArray("Deflate") << deflated.left(deflated.size() - 6) << text << true << false;
    QTest::newRow("no compressed data") << QByteArray("gzip") << text << text << false << false;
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
    QCOMPARE(decoder.decode(body.left(half), &result, DecodingLimit) && decoder.decode(body.mid(half), &result, DecodingLimit),
             sound);
    QCOMPARE(decoder.isComplete(), complete);
    if (!sound) {
        return;
    }
    QVERIFY(text.startsWith(result));
    // Decoding stops within a piece beyond the limit.
    QVERIFY2(result.size() <= DecodingLimit + 64 * 1024, qPrintable(QString::number(result.size())));
    if (complete) {
        QCOMPARE(result.size(), text.size());
    } else if (text.size() > DecodingLimit) {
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
    QTest::newRow("fractions of seconds") << QByteArray("idleTimeout=0.5\nrequestTimeout=120\n") << 500 << 120000 << QString();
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
    QTest::newRow("encoded parent") << QStringLiteral("/ann/work/%2e%2e/home/a1.vcf") << false;
    QTest::newRow("the book itself") << QStringLiteral("/ann/work/") << false;
    QTest::newRow("prefix of another book") << QStringLiteral("/ann/workshop/a1.vcf") << false;
}

void CardDavPartsTest::hrefInsideAddressBook()
{
    QFETCH(QString, href);
    QFETCH(bool, inside);
    const QUrl book(QStringLiteral("https://dav.example.org/ann/work/"));
    QCOMPARE(CardDavDiscovery::isInside(book.resolved(QUrl(href)), book), inside);
}

void CardDavPartsTest::cacheFileName_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QStringList>("taken");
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
    QVERIFY(name.endsWith(QLatin1String(".vcf")) && !name.startsWith(QLatin1Char('.')));
    // The same href always gets the same name.
    QCOMPARE(CardDavCache::fileNameFor(href, takenNames), name);
}

void CardDavPartsTest::multiStatus()
{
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
    QCOMPARE(answer.resources.at(0).etag, QByteArray("\"e1\""));
    QCOMPARE(answer.resources.at(0).addressData, QByteArray("BEGIN:VCARD\r\nEND:VCARD"));
    QCOMPARE(answer.resources.at(1).status, 404);
    QVERIFY(!CardDavXml::parse("<html>no</html>").valid);
    QVERIFY(!CardDavXml::parse("<D:multistatus xmlns:D=\"DAV:\"><D:response>").valid);
}

void CardDavPartsTest::invalidSyncToken()
{
    QVERIFY(CardDavXml::isInvalidSyncToken("<error xmlns=\"DAV:\"><valid-sync-token/></error>"));
    QVERIFY(!CardDavXml::isInvalidSyncToken("<error xmlns=\"DAV:\"><need-privileges/></error>"));
}

QTEST_GUILESS_MAIN(CardDavPartsTest)

#include "tst_carddavparts.moc"
