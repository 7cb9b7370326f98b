/*
 * Checks the URIs VCardUri builds from two sides. One test reads them back with a strict QUrl and
 * expects the original path and UID; the other compares their spelling with text assembled from
 * QUrl::toPercentEncoding. Qt Test runs the slot ending in _data before the test of the same name,
 * and each QFETCH must name a column added there.
 */
#include "vcarduri.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

// Contact URIs must survive any file name and UID and still show the source's scheme.
class VCardUriTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPathAndUidReadsBackThroughQUrl_data();
    void everyPathAndUidReadsBackThroughQUrl();
    void encodingMatchesQUrlPercentEncoding_data();
    void encodingMatchesQUrlPercentEncoding();
};

void VCardUriTest::everyPathAndUidReadsBackThroughQUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");

    // The literal %25 has to come back as three characters; if % were left unencoded, it would
    // read back as a single %.
    const QString tricky = QStringLiteral("/home/a b/#hash?query%25 100%/Zoë Ünïcode 名前/c:d;e@f");
    QTest::newRow("plain file") << QStringLiteral("/home/me/contacts/ann.vcf") << QString();
    QTest::newRow("spaces, #, ?, %, non-ASCII, colon") << QString(tricky + QStringLiteral(".vcf")) << QString();
    QTest::newRow("card by UID") << QStringLiteral("/home/me/contacts/work") << QStringLiteral("urn:uuid:1234");
    QTest::newRow("UID of query syntax") << tricky << QStringLiteral("a=b&uid=c+d#e f/ü?");
}

void VCardUriTest::everyPathAndUidReadsBackThroughQUrl()
{
    QFETCH(QString, path);
    QFETCH(QString, uid);

    const QString uri = uid.isEmpty() ? VCardUri::forFile(path) : VCardUri::forUid(path, uid);
    const QUrl url(uri, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), VCardUri::Scheme);
    QCOMPARE(url.path(QUrl::FullyDecoded), path);
    QCOMPARE(url.hasFragment(), false);
    QCOMPARE(url.hasQuery(), !uid.isEmpty());
    const QUrlQuery query(url);
    // A raw & in a=b&uid=c+d would split the UID into two items, and the value lookup below would
    // find just a=b.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), uid.isEmpty() ? 0 : 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), uid);
}

void VCardUriTest::encodingMatchesQUrlPercentEncoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");
    QTest::newRow("unreserved only") << QStringLiteral("/a-b/c_d/e~f.g") << QStringLiteral("AZaz09-._~");
    QTest::newRow("reserved and blanks")
        << QStringLiteral("/x/ !\"#$%&'()*+,:;<=>?@[\\]^`{|}\x7f") << QStringLiteral("a/b c#d%e");
    // U+1F600 is two UTF-16 units but one character, so it must become %F0%9F%98%80, not two
    // encoded halves.
    QTest::newRow("non-ASCII and surrogates") << QStringLiteral("/Zoë/名前/\U0001F600") << QStringLiteral("ü\U0001F600");
}

// Stored merges refer to these URIs, so their spelling must never change.
void VCardUriTest::encodingMatchesQUrlPercentEncoding()
{
    QFETCH(QString, path);
    QFETCH(QString, uid);
    // The slash is exempt in paths but not in UIDs: a/b c#d%e becomes a%2Fb%20c%23d%25e.
    const QString encodedPath = QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
    QCOMPARE(VCardUri::forFile(path), QString(QStringLiteral("vcard:") + encodedPath));
    QCOMPARE(VCardUri::forUid(path, uid),
             QString(QStringLiteral("vcard:") + encodedPath + QStringLiteral("?uid=") + QString::fromLatin1(QUrl::toPercentEncoding(uid))));
}

QTEST_GUILESS_MAIN(VCardUriTest)

#include "tst_vcarduri.moc"
