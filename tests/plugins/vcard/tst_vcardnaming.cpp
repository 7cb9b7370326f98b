// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardnaming.h"
#include "vcarduri.h"

#include "vcardparser.h"

#include <QCryptographicHash>
#include <QTest>

#include <algorithm>

// Which card has which URI: stable for all that leaves a card alone, and never two cards the same.
class VCardNamingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void eachCardHasItsName_data();
    void eachCardHasItsName();
    void lineBreaksAndFoldingKeepTheContentName();
    void anEditKeepsTheContentName_data();
    void anEditKeepsTheContentName();
};

namespace
{
const QString Collection = QStringLiteral("/home/me/contacts/work");
// The collection part of its URIs, as the configured folder "/home/me/contacts" names it.
const QString UriCollection = QStringLiteral("contacts/work");

QByteArray text(const QString &tag)
{
    // The card carries no UID of its own; where a test needs one, it is passed beside the text.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + tag.toUtf8() + "\r\nEND:VCARD\r\n";
}

QString contentUid(const QString &tag)
{
    // The digest is taken over the text with bare line feeds. These cards have no folded lines, so
    // dropping the carriage returns is all the normalizing they need.
    return QStringLiteral("urn:sha1:") + QString::fromLatin1(QCryptographicHash::hash(text(tag).replace("\r", ""), QCryptographicHash::Sha1).toHex());
}

/** "=A" stands for the content UID of card A, "=A-2" for it with an ordinal. */
QString uidOf(const QString &description)
{
    if (!description.startsWith(QLatin1Char('='))) {
        return description;
    }
    // "=Ann-2" splits into "Ann" and "2" and gives the content UID of Ann followed by "-2". A tag
    // must therefore not contain a hyphen itself.
    const QStringList parts = description.mid(1).split(QLatin1Char('-'));
    return contentUid(parts.first()) + (parts.size() > 1 ? QLatin1Char('-') + parts.last() : QString());
}

/** Cards as "file uid tag" (uid "-" for none), positions and loneness from their order in @p descriptions. */
QVector<VCardNaming::Card> cardsOf(const QStringList &descriptions)
{
    QVector<VCardNaming::Card> cards;
    for (const QString &description : descriptions) {
        const QStringList parts = description.split(QLatin1Char(' '));
        const QString file = Collection + QLatin1Char('/') + parts.at(0);
        // The position is the number of cards of the same file listed so far, so the first card of
        // a file gets 0.
        const int position = int(std::count_if(cards.cbegin(), cards.cend(), [&file](const VCardNaming::Card &card) {
            return card.file == file;
        }));
        const QString uid = parts.at(1) == QLatin1String("-") ? QString() : uidOf(parts.at(1));
        cards.append({file, position, false, uid, text(parts.at(2))});
    }
    // Loneness needs the finished list, hence a second pass. The count includes the card itself,
    // so 1 means that it is alone.
    for (VCardNaming::Card &card : cards) {
        card.alone = std::count_if(cards.cbegin(), cards.cend(), [&card](const VCardNaming::Card &other) {
                         return other.file == card.file;
                     }) == 1;
    }
    return cards;
}

/** A name as "file NAME", "uid UID" or "content UID", UID as in uidOf(). */
QString uriOf(const QString &description)
{
    const QString value = description.mid(description.indexOf(QLatin1Char(' ')) + 1);
    // Content names take the same URI form as UIDs. That is why writing the content UID into a
    // card can keep its URI.
    return description.startsWith(QLatin1String("file ")) ? VCardUri::forFile(UriCollection, value)
                                                         : VCardUri::forUid(UriCollection, uidOf(value));
}
}

void VCardNamingTest::eachCardHasItsName_data()
{
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("a UID names the card by its collection")
        << QStringList{QStringLiteral("ann.vcf u1 Ann")} << QStringList{QStringLiteral("uid u1")};
    QTest::newRow("a card alone without UID is named by its file")
        << QStringList{QStringLiteral("ann.vcf - Ann")} << QStringList{QStringLiteral("file ann.vcf")};
    // Neither card without UID can use the file's name, since it would stand for several cards.
    // The card with a UID between them is not affected.
    QTest::newRow("cards of one file without UID are named by their content")
        << QStringList{QStringLiteral("all.vcf - Ann"), QStringLiteral("all.vcf u1 Bob"), QStringLiteral("all.vcf - Cy")}
        << QStringList{QStringLiteral("content =Ann"), QStringLiteral("uid u1"), QStringLiteral("content =Cy")};
    // The path decides, not the order given: a.vcf comes second here and still gets the UID. Of
    // the others, b.vcf holds one card and lends it its name, while c.vcf holds two, so Cy goes by
    // content.
    QTest::newRow("a repeated UID names the card of the first file by path")
        << QStringList{QStringLiteral("b.vcf u Bob"), QStringLiteral("a.vcf u Ann"), QStringLiteral("c.vcf u Cy"), QStringLiteral("c.vcf - Dee")}
        << QStringList{QStringLiteral("file b.vcf"), QStringLiteral("uid u"), QStringLiteral("content =Cy"), QStringLiteral("content =Dee")};
    QTest::newRow("a UID repeated in one file names its first card")
        << QStringList{QStringLiteral("all.vcf u Ann"), QStringLiteral("all.vcf u Bob")}
        << QStringList{QStringLiteral("uid u"), QStringLiteral("content =Bob")};
    // Ordinals follow path, then position. Ann's two cards in x.vcf take the plain name and "-2",
    // and the one in y.vcf, though listed first, takes "-3".
    QTest::newRow("equal cards take ordinals in collection order")
        << QStringList{QStringLiteral("y.vcf - Ann"), QStringLiteral("y.vcf - Bob"), QStringLiteral("x.vcf - Ann"),
                       QStringLiteral("x.vcf - Ann"), QStringLiteral("x.vcf - Bob")}
        << QStringList{QStringLiteral("content =Ann-3"), QStringLiteral("content =Bob-2"), QStringLiteral("content =Ann"),
                       QStringLiteral("content =Ann-2"), QStringLiteral("content =Bob")};
    // Cards in later files carry the plain content UID and its "-2", so the three equal cards
    // start at "-3". Carried UIDs must be known before any content name is given, whatever the
    // path order.
    QTest::newRow("content names give way to UIDs that cards carry")
        << QStringList{QStringLiteral("x.vcf - Ann"), QStringLiteral("x.vcf - Ann"), QStringLiteral("x.vcf - Ann"),
                       QStringLiteral("y.vcf =Ann Edited"), QStringLiteral("z.vcf =Ann-2 Edited")}
        << QStringList{QStringLiteral("content =Ann-3"), QStringLiteral("content =Ann-4"), QStringLiteral("content =Ann-5"),
                       QStringLiteral("uid =Ann"), QStringLiteral("uid =Ann-2")};
}

void VCardNamingTest::eachCardHasItsName()
{
    QFETCH(QStringList, cards);
    QFETCH(QStringList, names);

    const QVector<VCardNaming::Card> input = cardsOf(cards);
    QStringList expected;
    // The expected URIs are built from the descriptions in the same order as the cards.
    std::transform(names.cbegin(), names.cend(), std::back_inserter(expected), uriOf);
    QStringList uris;
    QStringList contentUids;
    // Names come back in the order of the cards passed in, which lets them be matched by index.
    for (const VCardNaming::Name &name : VCardNaming::name(UriCollection, input)) {
        uris.append(name.uri);
        contentUids.append(name.contentUid);
    }
    QCOMPARE(uris, expected);
    // Only content names tell the UID to write into the card.
    for (int i = 0; i < names.size(); ++i) {
        // Eight characters are the length of "content " with its space. For names by file or UID
        // the content UID has to be empty.
        QCOMPARE(contentUids.at(i), names.at(i).startsWith(QLatin1String("content ")) ? uidOf(names.at(i).mid(8)) : QString());
    }

    // The order in which the files were read makes no difference.
    QVector<VCardNaming::Card> reversed = input;
    // Positions and loneness are stored in the cards, so turning the list round changes only the
    // order of input.
    std::reverse(reversed.begin(), reversed.end());
    QStringList reversedUris;
    for (const VCardNaming::Name &name : VCardNaming::name(UriCollection, reversed)) {
        // Prepending undoes the reversal, so the same expected list applies.
        reversedUris.prepend(name.uri);
    }
    QCOMPARE(reversedUris, expected);
}

void VCardNamingTest::lineBreaksAndFoldingKeepTheContentName()
{
    const QByteArray crlf = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith\r\nNOTE:a long note\r\nEND:VCARD\r\n";
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    QByteArray folded = crlf;
    // Unfolding removes the line break and one space. The second space belongs to the value, which
    // is thus "a long note" again.
    folded.replace("NOTE:a long", "NOTE:a\r\n  long");
    const QString file = Collection + QStringLiteral("/all.vcf");
    const auto nameOf = [&file](const QByteArray &text) {
        // A card that is not alone and has no UID is named by its content, so the URI varies with
        // the text alone.
        return VCardNaming::name(UriCollection, {{file, 0, false, QString(), text}}).first().uri;
    };
    QCOMPARE(nameOf(lf), nameOf(crlf));
    QCOMPARE(nameOf(folded), nameOf(crlf));
    // A copy is altered, and one different letter has to be enough for another name.
    QVERIFY(nameOf(crlf) != nameOf(QByteArray(crlf).replace("Smith", "Smyth")));
}

void VCardNamingTest::anEditKeepsTheContentName_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("contentUid");
    QTest::addColumn<QString>("uid"); // of the text to edit

    const QByteArray withoutUid = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n";
    const QByteArray withUid = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:own\r\nFN:Ann\r\nEND:VCARD\r\n";
    // The ordinal is part of the UID written; without it the card would claim the name of its
    // equal twin.
    QTest::newRow("named by its content: the content UID is written in")
        << withoutUid << QStringLiteral("urn:sha1:ab-2") << QStringLiteral("urn:sha1:ab-2");
    QTest::newRow("an empty UID is no UID") << QByteArray(withoutUid).replace("FN:", "UID:\r\nFN:")
                                            << QStringLiteral("urn:sha1:ab") << QStringLiteral("urn:sha1:ab");
    // The card goes by a content name because another has its UID, but an edit must not replace
    // the UID it carries.
    QTest::newRow("named by a repeated UID: its own UID stays") << withUid << QStringLiteral("urn:sha1:ab")
                                                                << QStringLiteral("own");
    // An empty content UID means that the file names the card, and an edit leaves that name alone.
    QTest::newRow("named by its file: no UID is written") << withoutUid << QString() << QString();
}

void VCardNamingTest::anEditKeepsTheContentName()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, contentUid);
    QFETCH(QString, uid);
    const QVector<VCard> cards = VCardParser::parse(card);
    QCOMPARE(cards.size(), 1);
    // The UID read straight from the text has to agree with the one the parser finds, also for an
    // empty UID line.
    QCOMPARE(VCardNaming::uid(card), cards.first().uid());
    const QByteArray text = VCardNaming::textToEdit(card, contentUid);
    const QVector<VCard> edited = VCardParser::parse(text);
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().uid(), uid);
    // One UID line at most: the empty one has to be replaced, not joined by a second.
    QCOMPARE(edited.first().properties("UID").size(), uid.isEmpty() ? 0 : 1);
    // Where no UID had to be written, the text to edit is the card byte for byte.
    if (uid.isEmpty() || uid == cards.first().uid()) {
        QCOMPARE(text, card);
    }
}

QTEST_GUILESS_MAIN(VCardNamingTest)

#include "tst_vcardnaming.moc"
