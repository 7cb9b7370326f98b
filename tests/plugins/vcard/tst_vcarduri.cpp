#include "vcarduri.h"

#include <QTest>
#include <QUrl>

// Contact URIs must survive any file name and still show the source's scheme.
class VCardUriTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyPathRoundTripsWithTheSourceScheme_data();
    void everyPathRoundTripsWithTheSourceScheme();
    void foreignOrMalformedUrisAreNotOurs_data();
    void foreignOrMalformedUrisAreNotOurs();
    void encodingMatchesQUrlPercentEncoding_data();
    void encodingMatchesQUrlPercentEncoding();
};

void VCardUriTest::everyPathRoundTripsWithTheSourceScheme_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("position");

    const QString tricky = QStringLiteral("/home/a b/#hash?query%25 100%/Zoë Ünïcode 名前/c:d;e@f.vcf");
    QTest::newRow("plain file") << QStringLiteral("/home/me/contacts/ann.vcf") << QString() << 0;
    QTest::newRow("spaces, #, ?, %, non-ASCII, colon") << tricky << QString() << 0;
    QTest::newRow("card by UID") << tricky << QStringLiteral("urn:uuid:12#34 @x/ü") << 0;
    QTest::newRow("UID that looks like a position") << tricky << QStringLiteral("@3") << 0;
    QTest::newRow("card by position") << tricky << QString() << 3;
}

void VCardUriTest::everyPathRoundTripsWithTheSourceScheme()
{
    QFETCH(QString, path);
    QFETCH(QString, uid);
    QFETCH(int, position);

    const QString uri = !uid.isEmpty() ? VCardUri::forUid(path, uid)
        : position > 0                 ? VCardUri::forPosition(path, position)
                                       : VCardUri::forFile(path);
    const QUrl url(uri, QUrl::TolerantMode);
    QVERIFY2(url.isValid(), qPrintable(uri));
    QCOMPARE(url.scheme(), QStringLiteral("vcard"));
    QCOMPARE(url.path(QUrl::FullyDecoded), path);

    VCardUri::Parts parts;
    QVERIFY(VCardUri::parse(uri, &parts));
    QCOMPARE(parts.path, path);
    QCOMPARE(parts.uid, uid);
    QCOMPARE(parts.position, position);
}

void VCardUriTest::foreignOrMalformedUrisAreNotOurs_data()
{
    QTest::addColumn<QString>("uri");
    QTest::newRow("other scheme") << QStringLiteral("file:///home/me/ann.vcf");
    QTest::newRow("relative path") << QStringLiteral("vcard:ann.vcf");
    QTest::newRow("position zero") << QStringLiteral("vcard:/home/ann.vcf#@0");
    QTest::newRow("position not a number") << QStringLiteral("vcard:/home/ann.vcf#@x");
    QTest::newRow("empty fragment") << QStringLiteral("vcard:/home/ann.vcf#");
    QTest::newRow("unencoded blank") << QStringLiteral("vcard:/home/a b.vcf");
    QTest::newRow("empty") << QString();
}

void VCardUriTest::foreignOrMalformedUrisAreNotOurs()
{
    QFETCH(QString, uri);
    VCardUri::Parts parts;
    parts.path = QStringLiteral("untouched");
    QVERIFY(!VCardUri::parse(uri, &parts));
    QCOMPARE(parts.path, QStringLiteral("untouched"));
}

void VCardUriTest::encodingMatchesQUrlPercentEncoding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");
    QTest::newRow("unreserved only") << QStringLiteral("/a-b/c_d/e~f.g.vcf") << QStringLiteral("AZaz09-._~");
    QTest::newRow("reserved and blanks")
        << QStringLiteral("/x/ !\"#$%&'()*+,:;<=>?@[\\]^`{|}\x7f.vcf") << QStringLiteral("a/b c#d%e");
    QTest::newRow("non-ASCII and surrogates") << QStringLiteral("/Zoë/名前/\U0001F600.vcf") << QStringLiteral("ü\U0001F600");
}

// Stored merges refer to the URIs made so far, so their spelling must never change.
void VCardUriTest::encodingMatchesQUrlPercentEncoding()
{
    QFETCH(QString, path);
    QFETCH(QString, uid);
    const QString encodedPath = QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")));
    QCOMPARE(VCardUri::forFile(path), QString(QStringLiteral("vcard:") + encodedPath));
    QCOMPARE(VCardUri::forUid(path, uid),
             QString(QStringLiteral("vcard:") + encodedPath + QLatin1Char('#') + QString::fromLatin1(QUrl::toPercentEncoding(uid))));
}

QTEST_GUILESS_MAIN(VCardUriTest)

#include "tst_vcarduri.moc"
