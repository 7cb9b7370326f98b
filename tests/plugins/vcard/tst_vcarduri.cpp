// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcarduri.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

// Contact URIs must survive any folder name, file name and UID and still show the source's scheme.
class VCardUriTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls the slot ending in _data first and then runs its partner once for each row.
    // The two are matched by name, so they have to be renamed together.
    void everyNameAndUidReadsBackThroughQUrl_data();
    void everyNameAndUidReadsBackThroughQUrl();
    void encodingMatchesQUrlPercentEncoding_data();
    void encodingMatchesQUrlPercentEncoding();
    void absoluteUrisOfEarlierVersionsReadBack_data();
    void absoluteUrisOfEarlierVersionsReadBack();
};

namespace
{
// Left unencoded, # would start the fragment and ? the query, and %25 would turn into a plain
// percent sign when decoded. The lone percent sign after 100 is no valid escape either, so a name
// that skips the encoding cannot read back unchanged.
const QString Tricky = QStringLiteral("a b #hash?query%25 100% Zoë Ünïcode 名前 c:d;e@f");
}

// A row gives either a file name or a UID. An empty uid makes the test build the URI with
// forFile(), any other value with forUid().
void VCardUriTest::everyNameAndUidReadsBackThroughQUrl_data()
{
    QTest::addColumn<QStringList>("collection");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("uid");

    QTest::newRow("plain file") << QStringList{QStringLiteral("contacts"), QStringLiteral("work")} << QStringLiteral("ann.vcf") << QString();
    // The explicit QString gives the cell the type of its column even where QStringBuilder turns +
    // into a type of its own.
    QTest::newRow("spaces, #, ?, %, non-ASCII, colon") << QStringList{Tricky, Tricky} << QString(Tricky + QStringLiteral(".vcf")) << QString();
    QTest::newRow("card by UID") << QStringList{QStringLiteral("contacts"), QStringLiteral("work")} << QString() << QStringLiteral("urn:uuid:1234");
    QTest::newRow("card by UID in the configured folder") << QStringList{QStringLiteral("contacts")} << QString() << QStringLiteral("1234");
    // The UID holds =, &, +, # and a second "uid=". Unencoded, the & would split it into two query
    // items and the # would cut it off at a fragment.
    QTest::newRow("UID of query syntax") << QStringList{Tricky} << QString() << QStringLiteral("a=b&uid=c+d#e f/ü?");
    // The root folder is a collection name that is itself a slash. It has to be written as %2F,
    // giving a path such as %2F/work/ann.vcf, which neither starts with a slash nor gains an empty
    // part when split.
    QTest::newRow("the root folder") << QStringList{QStringLiteral("/"), QStringLiteral("work")} << QStringLiteral("ann.vcf") << QString();
}

void VCardUriTest::everyNameAndUidReadsBackThroughQUrl()
{
    QFETCH(QStringList, collection);
    QFETCH(QString, fileName);
    QFETCH(QString, uid);

    const QString uri = uid.isEmpty() ? VCardUri::forFile(VCardUri::collection(collection), fileName)
                                      : VCardUri::forUid(VCardUri::collection(collection), uid);
    // Strict mode rejects a stray percent sign or blank. The tolerant default would repair it and
    // so hide a missing encoding.
    const QUrl url(uri, QUrl::StrictMode);
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), VCardUri::Scheme);
    // Relative, so that it never reads as a URI of the absolute form.
    QVERIFY(!url.path(QUrl::FullyEncoded).startsWith(QLatin1Char('/')));
    // The path is split while still encoded and its parts are decoded afterwards. Decoding first
    // would turn the %2F of the root folder into one more separator.
    QStringList parts = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (QString &part : parts) {
        part = QUrl::fromPercentEncoding(part.toLatin1());
    }
    // A URI by file ends its path with the file name, while one by UID has just the folder names
    // there and carries the card in the query.
    QCOMPARE(parts, uid.isEmpty() ? QStringList(collection) << fileName : collection);
    QCOMPARE(url.hasFragment(), false);
    QCOMPARE(url.hasQuery(), !uid.isEmpty());
    const QUrlQuery query(url);
    // Counting the items shows that an & inside the UID did not start a second one.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), uid.isEmpty() ? 0 : 1);
    // For a URI by file there is no such item, and the empty string returned then equals the row's
    // empty uid.
    QCOMPARE(query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), uid);
}

void VCardUriTest::encodingMatchesQUrlPercentEncoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uid");
    QTest::newRow("unreserved only") << QStringLiteral("a-b_c~d.e") << QStringLiteral("AZaz09-._~");
    // The name holds a blank, DEL and the ASCII punctuation except - . / _ and ~. Percent encoding
    // has to change every one of these characters, the blank becoming %20 and not a plus sign.
    QTest::newRow("reserved and blanks") << QStringLiteral(" !\"#$%&'()*+,:;<=>?@[\\]^`{|}\x7f") << QStringLiteral("a/b c#d%e");
    // U+1F600 is two UTF-16 units but one character of four UTF-8 bytes, so it must become
    // %F0%9F%98%80. Encoding the two halves separately would give something else.
    QTest::newRow("non-ASCII and surrogates") << QStringLiteral("Zoë 名前 \U0001F600") << QStringLiteral("ü\U0001F600");
}

// Stored merges refer to these URIs, so their spelling must never change.
void VCardUriTest::encodingMatchesQUrlPercentEncoding()
{
    QFETCH(QString, name);
    QFETCH(QString, uid);
    // QUrl's own encoding is the reference: UTF-8 bytes as upper-case hex, with letters, digits
    // and - . _ ~ left as they are. Zoë becomes Zo%C3%AB.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
    const QString collection = VCardUri::collection({name, name});
    QCOMPARE(collection, QString(encoded + QLatin1Char('/') + encoded));
    QCOMPARE(VCardUri::forFile(collection, name), QString(QStringLiteral("vcard:") + collection + QLatin1Char('/') + encoded));
    QCOMPARE(VCardUri::forUid(collection, uid),
             QString(QStringLiteral("vcard:") + collection + QStringLiteral("?uid=") + QString::fromLatin1(QUrl::toPercentEncoding(uid))));

    // The absolute form, as earlier versions stored it.
    const QString folder = QStringLiteral("/home/") + name + QStringLiteral("/work");
    // The slash is exempt here, so the folder keeps its separators and the URI starts with
    // vcard:/home/. That leading slash sets the absolute form apart from the relative one.
    const QString encodedFolder = QString::fromLatin1(QUrl::toPercentEncoding(folder, QByteArrayLiteral("/")));
    QCOMPARE(VCardUri::forFile(VCardUri::absoluteCollection(folder), name),
             QString(QStringLiteral("vcard:") + encodedFolder + QLatin1Char('/') + encoded));
}

// Where absolute is false the URI has to be refused, and the path and uid cells of that row are
// not looked at.
void VCardUriTest::absoluteUrisOfEarlierVersionsReadBack_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("absolute");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uid");

    const QString trickyPath = QStringLiteral("/home/") + Tricky + QStringLiteral("/work");
    // Folder and UID both hold a question mark, and the UID even "?uid=". The reader has to split
    // at the literal one and decode afterwards, or it would cut at the wrong place.
    QTest::newRow("card by UID") << VCardUri::forUid(VCardUri::absoluteCollection(trickyPath), QStringLiteral("urn:uuid:1?uid=2"))
                                 << true << trickyPath << QStringLiteral("urn:uuid:1?uid=2");
    QTest::newRow("card by file") << VCardUri::forFile(VCardUri::absoluteCollection(trickyPath), QStringLiteral("ann ?.vcf")) << true
                                  << QString(trickyPath + QStringLiteral("/ann ?.vcf")) << QString();
    // This URI is spelled out and not built with VCardUri, so a change made to writer and reader
    // alike still fails here.
    QTest::newRow("as stored") << QStringLiteral("vcard:/home/you/contacts/work?uid=urn%3Auuid%3A0e84") << true
                               << QStringLiteral("/home/you/contacts/work") << QStringLiteral("urn:uuid:0e84");
    // The collection is encoded as %2F, so its URI is relative even though the decoded path would
    // start with a slash.
    QTest::newRow("relative card by UID") << VCardUri::forUid(VCardUri::collection({QStringLiteral("/")}), QStringLiteral("1")) << false
                                          << QString() << QString();
    QTest::newRow("relative card by file") << QStringLiteral("vcard:contacts/ann.vcf") << false << QString() << QString();
    // The path is absolute, but a query other than uid makes the URI one that readAbsolute() must
    // refuse.
    QTest::newRow("another query") << QStringLiteral("vcard:/home/you/contacts?id=1") << false << QString() << QString();
    QTest::newRow("another scheme") << QStringLiteral("file:/home/you/contacts/ann.vcf") << false << QString() << QString();
}

void VCardUriTest::absoluteUrisOfEarlierVersionsReadBack()
{
    QFETCH(QString, uri);
    QFETCH(bool, absolute);
    QFETCH(QString, path);
    QFETCH(QString, uid);
    QString readPath;
    QString readUid;
    QCOMPARE(VCardUri::readAbsolute(uri, &readPath, &readUid), absolute);
    if (absolute) {
        QCOMPARE(readPath, path);
        QCOMPARE(readUid, uid);
        // QString compares null and empty as equal, so this is checked separately: a URI by file
        // must leave the UID null, not just empty.
        QCOMPARE(readUid.isNull(), uid.isNull());
    }
}

QTEST_GUILESS_MAIN(VCardUriTest)

#include "tst_vcarduri.moc"
