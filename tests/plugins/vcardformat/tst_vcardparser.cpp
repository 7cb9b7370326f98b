// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vcardcontactmapping.h>
#include <vcardparser.h>
#include <vcardsyntax.h>
#include "testpicture.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QUrl>

using Orvel::AbstractContact;

namespace {
QByteArray card(const QByteArray &body, const QByteArray &version = "3.0")
{
    return "BEGIN:VCARD\r\nVERSION:" + version + "\r\n" + body + "END:VCARD\r\n";
}

// A property that is missing or occurs twice comes back as an empty one, so the comparison made by
// the caller fails without a check of its own.
VCard::Property onlyProperty(const VCard &vcard, const QByteArray &name)
{
    const auto found = vcard.properties(name);
    return found.size() == 1 ? found.first() : VCard::Property();
}

/** Whether @p a and @p b hold the same property, as parsed. */
bool sameProperty(const VCard::Property &a, const VCard::Property &b)
{
    return a.group == b.group && a.name == b.name && a.value == b.value && a.rawValue == b.rawValue && a.text == b.text
        && a.parameters.without({}) == b.parameters.without({});
}

/** Whether @p a and @p b are the same contact property value; images are compared by their pixels. */
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.userType() == QMetaType::QImage && b.userType() == QMetaType::QImage) {
        return a.value<QImage>() == b.value<QImage>();
    }
    return a == b;
}

/** The bytes of @p text, NUL bytes included. */
template<int Size>
QByteArray raw(const char (&text)[Size])
{
    // The array size counts the terminating NUL, which is taken off, so "A\0b\0" gives four bytes.
    // Converting from a plain char pointer would stop at the first NUL and give just "A".
    return QByteArray(text, Size - 1);
}

QByteArray pngBase64(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels. Filling it gives the same picture on every run.
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}
}

/** The grammar of vCard 2.1, 3.0 and 4.0, the contact properties drawn from it, and unsound input. */
class VCardParserTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Slots with a _data partner run once for each of its rows, the others once in all. Each row
    // starts from freshly fetched values, so rows do not depend on each other.
    void readsEveryLineEnding_data();
    void readsEveryLineEnding();
    void decodesValues_data();
    void decodesValues();
    void decodesCharsets_data();
    void decodesCharsets();
    void decodesParameters_data();
    void decodesParameters();
    void queriesParameters_data();
    void queriesParameters();
    void keepsGroupsAndCardText();
    void contactProperties_data();
    void contactProperties();
    void decodesPictures_data();
    void decodesPictures();
    void leavesPicturesTooLargeToDecode_data();
    void leavesPicturesTooLargeToDecode();
    void badInput_data();
    void badInput();
    void listsAtMostTwentyProblems();
    void checksBase64AtEveryPosition_data();
    void checksBase64AtEveryPosition();
    void cardTextsAndSinglePropertiesReadAsTheWholeCard_data();
    void cardTextsAndSinglePropertiesReadAsTheWholeCard();
};

void VCardParserTest::readsEveryLineEnding_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArrayList>("endings"); // the line break each card's text ends with

    // Each '|' becomes the line break of the row.
    const QByteArray one = "BEGIN:VCARD|VERSION:3.0|FN:Ann Lee|END:VCARD|";
    // Empty lines before, inside and between the cards must be skipped without a problem being
    // reported. The last END:VCARD has no line break, so the text of the second card is expected
    // to end right there.
    const QByteArray twoWithEmptyLines =
        "|BEGIN:VCARD|VERSION:3.0||FN:Ann Lee||END:VCARD|||BEGIN:VCARD|VERSION:4.0|FN:Bob|END:VCARD";
    // Unfolding drops the line break and one blank or tab after it. "An", "n" and " Lee" join to
    // "Ann Lee", where the blank after the tab stays as part of the value.
    const QByteArray folded = "BEGIN:VCARD|VERSION:3.0|FN:An| n|\t Lee|END:VCARD|";
    // A soft break drops the = and the line break and nothing else: "A", "nn " and "Lee" join to
    // "Ann Lee".
    const QByteArray softBreaks = "BEGIN:VCARD|VERSION:2.1|FN;ENCODING=QUOTED-PRINTABLE:A=|nn =|Lee|END:VCARD|";
    // CR CR LF has to count as a single line break. Read as a CR and a CR LF, it would put an
    // empty line between a folded line and its continuation.
    const std::pair<const char *, QByteArray> endings[] = {
        {"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}, {"CR CR LF", "\r\r\n"}};
    for (const auto &ending : endings) {
        // The data is taken by value because replace() changes it in place, while the caller's
        // shapes are used again for the next line ending.
        const auto row = [&ending](const char *shape, QByteArray data, const QStringList &names,
                                   const QByteArrayList &cardEndings) {
            QTest::addRow("%s, %s", ending.first, shape) << data.replace('|', ending.second) << names << cardEndings;
        };
        row("one card", one, {"Ann Lee"}, {ending.second});
        row("two cards, empty lines inside and between", twoWithEmptyLines, {"Ann Lee", "Bob"},
            {ending.second, QByteArray()});
        row("folded with a blank and a tab", folded, {"Ann Lee"}, {ending.second});
        row("2.1 quoted-printable soft breaks", softBreaks, {"Ann Lee"}, {ending.second});
    }
    // The line break is recognised anew at each line. The first card ends with the lone CR before
    // the next BEGIN, the second with CR LF. The second card has no VERSION and must still be read
    // without a problem.
    QTest::newRow("every ending in one file")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\nFN:Ann\r\n  Lee\r\r\nEND:VCARD\r"
                      "BEGIN:VCARD\r\r\nFN:Bob\nEND:VCARD\r\n")
        << QStringList{"Ann Lee", "Bob"} << QByteArrayList{"\r", "\r\n"};
}

void VCardParserTest::readsEveryLineEnding()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, names);
    QFETCH(QByteArrayList, endings);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(data, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), names.size());
    for (int i = 0; i < cards.size(); ++i) {
        const VCard &vcard = cards.at(i);
        QCOMPARE(vcard.properties("FN").size(), 1);
        QCOMPARE(vcard.properties("FN").first().value, names.at(i));
        // The text of a card has to be an unchanged slice of the input, with its line breaks and
        // folds as they were.
        QVERIFY(data.contains(vcard.text()));
        QVERIFY(vcard.text().startsWith("BEGIN:VCARD"));
        QVERIFY2(vcard.text().endsWith(QByteArray("END:VCARD" + endings.at(i))), vcard.text().constData());
    }
}

void VCardParserTest::decodesValues_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("value");

    QTest::newRow("folded line, CRLF") << card("FN:Jo\r\n hn Doe\r\n") << QByteArray("FN") << "John Doe";
    QTest::newRow("folded with a tab, bare LF")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:Jo\n\thn\nEND:VCARD\n") << QByteArray("FN") << "John";
    // The fold falls between the backslash and its comma. Unescaping line by line would see a lone
    // backslash, so the lines have to be joined first.
    QTest::newRow("folding before decoding splits an escape")
        << card("NOTE:a\\\r\n ,b\r\n") << QByteArray("NOTE") << "a,b";
    // The encoded CR LF (=0D=0A) becomes a single \n in the value, and the = at the line's end
    // joins the next line.
    QTest::newRow("2.1 quoted-printable soft break")
        << card("NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0A=\r\ntwo\r\n", "2.1") << QByteArray("NOTE")
        << "one\ntwo";
    // Here the blank belongs to the value, whereas after a plain fold it would be dropped and the
    // result would be "onetwo".
    QTest::newRow("soft break keeps the next line's leading blank")
        << card("NOTE;ENCODING=QUOTED-PRINTABLE:one=\r\n two\r\n", "2.1") << QByteArray("NOTE") << "one two";
    // Taking this = for a soft break would pull the FN line into the note. A continuation
    // therefore depends on the property's encoding, not on the = alone.
    QTest::newRow("line ending in = without quoted-printable is not continued")
        << card("NOTE:a=\r\nFN:x\r\n") << QByteArray("NOTE") << "a=";
    QTest::newRow("soft break after a bare 2.1 QUOTED-PRINTABLE")
        << card("NOTE;QUOTED-PRINTABLE:one=\r\ntwo\r\n", "2.1") << QByteArray("NOTE") << "onetwo";
    // The encoding has to be found among the parsed parameters. A search for the word in the raw
    // line would find it inside the quotes and swallow the FN line.
    QTest::newRow("QUOTED-PRINTABLE in another parameter's value is no encoding")
        << card("NOTE;X-LABEL=\"not QUOTED-PRINTABLE\":a=\r\nFN:x\r\n", "2.1") << QByteArray("NOTE") << "a=";
    QTest::newRow("2.1 bare QUOTED-PRINTABLE, UTF-8 bytes")
        << card("FN;QUOTED-PRINTABLE:Caf=C3=A9\r\n", "2.1") << QByteArray("FN") << QString::fromUtf8("Café");
    QTest::newRow("2.1 CHARSET with quoted-printable")
        << card("FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9\r\n", "2.1") << QByteArray("FN")
        << QString::fromUtf8("René");
    // Byte 0x80 is the euro sign in windows-1252 but a control character in Latin-1, so the row
    // shows that the named charset is used.
    QTest::newRow("8-bit CHARSET") << card("FN;CHARSET=windows-1252:\x80 5\r\n", "2.1") << QByteArray("FN")
                                   << QString::fromUtf8("€ 5");
    // The byte 0xE9 starts a multi-byte sequence in UTF-8, and the line break after it cannot
    // continue one. The value is thus not UTF-8 and falls back to Latin-1.
    QTest::newRow("8-bit without charset and not UTF-8 read as Latin-1")
        << card("FN:Ren\xe9\r\n", "2.1") << QByteArray("FN") << QString::fromUtf8("René");
    QTest::newRow("case-insensitive names") << QByteArray("begin:vcard\r\nversion:4.0\r\nfn:x\r\nend:vcard\r\n")
                                            << QByteArray("FN") << "x";
    // Both \n and \N mean a line break, and a doubled backslash gives one backslash without
    // escaping the letter after it.
    QTest::newRow("text escapes on a text value")
        << card("NOTE:a\\, b\\; c\\nd\\Ne\\\\f\r\n") << QByteArray("NOTE") << "a, b; c\nd\ne\\f";
    // The property decides whether backslashes are escapes. In a URI they stay as written, unless
    // VALUE=text says otherwise, as the next row does.
    QTest::newRow("no text escapes on a URI value")
        << card("URL:http\\://example.org/a\\,b\r\n") << QByteArray("URL") << "http\\://example.org/a\\,b";
    QTest::newRow("VALUE=text makes a URI property text")
        << card("URL;VALUE=text:a\\,b\r\n") << QByteArray("URL") << "a,b";
    // The same UID line reads differently by version: the backslash stays in 4.0 and is an escape
    // in 3.0. The parser has to know the card's version before it decodes values.
    QTest::newRow("UID is a URI in 4.0") << card("UID:urn:a\\,b\r\n", "4.0") << QByteArray("UID") << "urn:a\\,b";
    QTest::newRow("UID is text in 3.0") << card("UID:a\\,b\r\n") << QByteArray("UID") << "a,b";
    // The mark has to be stripped before the first line is compared with BEGIN:VCARD, or the card
    // would not be recognised.
    QTest::newRow("UTF-8 byte order mark") << "\xEF\xBB\xBF" + card("FN:Bom\r\n") << QByteArray("FN") << "Bom";
    // The value starts at the first colon outside quotes, not at the first colon of the line.
    QTest::newRow("quoted colon in a parameter") << card("X-A;X-P=\"a:b\":value\r\n") << QByteArray("X-A")
                                                 << "value";
}

void VCardParserTest::decodesValues()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, name);
    QFETCH(QString, value);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(data, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    QCOMPARE(onlyProperty(cards.first(), name).value, value);
}

void VCardParserTest::decodesCharsets_data()
{
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Tells whether the charset's name is recognised. Unknown ones still give text, but by the
    // fallback and with a problem reported.
    QTest::addColumn<bool>("known");

    const auto row = [](const char *name, const QByteArray &charset, const QByteArray &bytes, const char *text, bool known = true) {
        QTest::newRow(name) << charset << bytes << QString::fromUtf8(text) << known;
    };
    // The single-byte charsets of Europe, the Middle East and Thailand, with the names cards give them.
    row("ISO-8859-1", "ISO-8859-1", "Ren\xe9", "René");
    row("latin1", "latin1", "Ren\xe9", "René");
    // The literal is split because a hex escape takes in all hex digits that follow: \xf3d would
    // be read as one number.
    row("ISO-8859-2", "ISO-8859-2", "\xb3\xf3" "d\xbc", "łódź");
    row("ISO-8859-5", "ISO-8859-5", "\xbc\xde\xe1\xda\xd2\xd0", "Москва");
    row("ISO-8859-7", "ISO-8859-7", "\xc1\xe8\xde\xed\xe1", "Αθήνα");
    row("ISO-8859-8", "ISO-8859-8", "\xf9\xec\xe5\xed", "שלום");
    row("ISO-8859-9", "iso-8859-9", "\xdd\xf0", "İğ");
    // Byte 0xA4 tells the two charsets apart, so reading this one as ISO-8859-1 would fail here.
    row("ISO-8859-15: the euro sign where Latin-1 has the currency sign", "ISO-8859-15", "5 \xa4", "5 €");
    row("windows-1250", "windows-1250", "\xa3\xf3" "d\x9f", "Łódź");
    row("Windows-1251", "Windows-1251", "\xcc\xee\xf1\xea\xe2\xe0", "Москва");
    row("windows-1252: euro, dash and quotes where Latin-1 has controls", "windows-1252", "5 \x80 \x96 \x93ok\x94",
        "5 € – “ok”");
    row("WINDOWS-1252", "WINDOWS-1252", "\x80", "€");
    row("cp1252", "cp1252", "\x80", "€");
    row("windows-1253", "windows-1253", "\xc1\xe8\xde\xed\xe1", "Αθήνα");
    row("windows-1254", "windows-1254", "\xdd\xf0", "İğ");
    row("windows-1255", "windows-1255", "\xf9\xec\xe5\xed", "שלום");
    row("windows-1256", "windows-1256", "\xe3\xd1\xcd\xc8\xc7", "مرحبا");
    row("windows-1257", "windows-1257", "\xc0", "Ą");
    row("windows-1258", "windows-1258", "\xf0", "đ");
    row("TIS-620", "TIS-620", "\xa1", "ก");
    row("windows-874, a name ICU has no standard name for", "windows-874", "\xa1", "ก");
    row("KOI8-R", "KOI8-R", "\xed\xcf\xd3\xcb\xd7\xc1", "Москва");
    // Bytes 0xA7 and 0xA4 are the letters ї and є in KOI8-U, so treating it as KOI8-R would fail.
    row("KOI8-U: letters where KOI8-R draws boxes", "koi8-u", "\xeb\xc9\xa7\xd7 \xa4", "Київ є");
    row("IBM866", "IBM866", "\x8c\xae\xe1\xaa\xa2\xa0", "Москва");
    row("macintosh", "macintosh", "\x8e", "é");
    // Japanese, Chinese and Korean: multi-byte charsets, GB2312 and EUC-KR read through their supersets.
    row("Shift_JIS", "Shift_JIS", "\x93\x8c\x8b\x9e", "東京");
    row("SJIS", "SJIS", "\x93\x8c\x8b\x9e", "東京");
    row("x-sjis", "x-sjis", "\x93\x8c\x8b\x9e", "東京");
    row("MS_Kanji", "MS_Kanji", "\x93\x8c\x8b\x9e", "東京");
    row("windows-31j", "windows-31j", "\x93\x8c\x8b\x9e", "東京");
    // The lone lead byte 0x8B at the end is dropped without a replacement character, and the
    // character before it is kept.
    row("Shift_JIS cut inside a character", "Shift_JIS", "\x93\x8c\x8b", "東");
    row("EUC-JP", "EUC-JP", "\xc5\xec\xb5\xfe", "東京");
    row("x-euc-jp", "x-euc-jp", "\xc5\xec\xb5\xfe", "東京");
    row("GB2312", "GB2312", "\xb1\xb1\xbe\xa9", "北京");
    row("GB2312 read as GBK", "gb2312", "\x81\x40", "丂");
    row("GBK", "GBK", "\xb1\xb1\x81\x40", "北丂");
    // The four bytes stand for U+10000, the first character that takes a surrogate pair in a
    // QString.
    row("GB18030: four bytes for a character beyond the BMP", "GB18030", "\x90\x30\x81\x30", "\xf0\x90\x80\x80");
    // Seven-bit charsets: their text is ASCII bytes that mean other characters.
    row("ISO-2022-JP", "ISO-2022-JP", "\x1b$BEl5~\x1b(B", "東京");
    // Such bytes are valid UTF-8 as well, NULs included, so the charset has to be applied before
    // any guess from the bytes.
    row("UTF-16LE of ASCII letters", "UTF-16LE", raw("A\0b\0"), "Ab");
    row("Big5", "Big5", "\xa5\x78\xa5\x5f", "台北");
    row("big5", "big5", "\xa5\x78\xa5\x5f", "台北");
    row("EUC-KR", "EUC-KR", "\xbc\xad\xbf\xef", "서울");
    row("EUC-KR read as windows-949", "euc-kr", "\x81\x41", "갂");
    row("ks_c_5601-1987", "ks_c_5601-1987", "\xbc\xad\xbf\xef", "서울");
    // The byte becomes U+FFFD, and the b after it must survive. It is a character of its own and
    // not a trail byte to be swallowed.
    row("a byte that has no character", "Shift_JIS", "a\xa0" "b", "a\xef\xbf\xbd" "b");
    // The Unicode forms.
    row("UTF-16LE", "UTF-16LE", raw("R\0e\0n\0\xe9\0"), "René");
    row("UTF-16BE", "UTF-16BE", raw("\0R\0e\0n\0\xe9"), "René");
    // The mark selects the byte order and is not part of the text, so no U+FEFF may be left in
    // front.
    row("UTF-16, big-endian byte order mark", "UTF-16", raw("\xfe\xff\0R\0\xe9"), "Ré");
    row("UTF-16, little-endian byte order mark", "utf-16", raw("\xff\xfeR\0\xe9\0"), "Ré");
    // The units are D83D and DE00, low byte first, which together give U+1F600.
    row("UTF-16LE, surrogate pair", "UTF-16LE", raw("\x3d\xd8\0\xde"), "\xf0\x9f\x98\x80");
    row("UTF-32BE", "UTF-32BE", raw("\0\0\0R\0\0\0\xe9\0\x01\xf6\0"), "Ré\xf0\x9f\x98\x80");
    // Spelled without the hyphen, the bad byte alone becomes U+FFFD and the rest stays UTF-8. The
    // next row, with the hyphen, has the whole value fall back to Latin-1 instead.
    row("utf8: read leniently as named", "utf8", "Caf\xc3\xa9 \xff", "Café \xef\xbf\xbd");
    row("UTF-8 that is not: read as Latin-1", "UTF-8", "Ren\xe9", "René");
    row("utf-8", "utf-8", "Caf\xc3\xa9", "Café");
    // Unknown: read as UTF-8, else Latin-1.
    row("unknown charset, UTF-8 bytes", "X-MARTIAN", "Caf\xc3\xa9", "Café", false);
    row("unknown charset, 8-bit bytes", "X-MARTIAN", "Ren\xe9", "René", false);
}

void VCardParserTest::decodesCharsets()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, known);

    QCOMPARE(VCardSyntax::isKnownCharset(charset), known);
    // Starts as the opposite of what is expected, so that a decodeText() which does not set the
    // flag fails the comparison.
    bool decoded = !known;
    QCOMPARE(VCardSyntax::decodeText(bytes, charset, &decoded), text);
    QCOMPARE(decoded, known);

    // As a vCard 2.1 value, whatever its bytes: quoted-printable.
    const QByteArray head = "NOTE;CHARSET=" + charset + ";ENCODING=QUOTED-PRINTABLE";
    QStringList problems;
    // Quoted-printable carries any bytes, line breaks and NULs included, through the line-based
    // parser. The last argument is the length of what already stands on the line, the colon
    // included: 46 for "latin1".
    const QVector<VCard> cards
        = VCardParser::parse(card(head + ':' + VCardSyntax::encodeQuotedPrintable(bytes, "\r\n", head.size() + 1) + "\r\n", "2.1"), &problems);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(onlyProperty(cards.first(), "NOTE").value, text);
    // Only rows with an unknown charset expect this message. The property is kept with its
    // fallback text all the same, as checked above.
    const QStringList expectedProblems{QStringLiteral("card 1: NOTE has unknown charset \"%1\", read as UTF-8").arg(QString::fromLatin1(charset))};
    QCOMPARE(problems, known ? QStringList() : expectedProblems);
}

void VCardParserTest::decodesParameters_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("comma list") << QByteArray("TEL;TYPE=home,work:1") << QByteArray("TYPE")
                                << QStringList{"home", "work"};
    QTest::newRow("repeated, any case") << QByteArray("TEL;type=HOME;Type=work:1") << QByteArray("TYPE")
                                        << QStringList{"HOME", "work"};
    // A parameter without a name counts as a TYPE, unless it is the name of an encoding, as in the
    // next row.
    QTest::newRow("2.1 bare parameters are types") << QByteArray("TEL;HOME;VOICE:1") << QByteArray("TYPE")
                                                   << QStringList{"HOME", "VOICE"};
    QTest::newRow("2.1 bare encoding") << QByteArray("NOTE;BASE64:YQ==") << QByteArray("ENCODING")
                                       << QStringList{"BASE64"};
    QTest::newRow("quoted value keeps ; : and ,") << QByteArray("X-A;LABEL=\"a;b:c,d\":v") << QByteArray("LABEL")
                                                  << QStringList{"a;b:c,d"};
    // The comma inside the quotes belongs to the value, the one after them separates it from the
    // next. Splitting has to follow the quotes through the list.
    QTest::newRow("quoted and plain in one list") << QByteArray("X-A;X-P=\"a,b\",c:v") << QByteArray("X-P")
                                                  << QStringList{"a,b", "c"};
    // The escapes are ^' for a double quote, ^n for a line break and ^^ for a single caret. The
    // first is what allows a quote inside a quoted value.
    QTest::newRow("RFC 6868 escapes") << QByteArray("ADR;LABEL=\"^'Main^' St.^nTown ^^\":;;") << QByteArray("LABEL")
                                      << QStringList{"\"Main\" St.\nTown ^"};
}

void VCardParserTest::decodesParameters()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, parameter);
    QFETCH(QStringList, values);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(card(line + "\r\n"), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    // The line under test is the last one before END, after VERSION, so its property is the last
    // of the card.
    const VCard::Property property = cards.first().properties().last();
    QStringList found = property.parameters.values(parameter);
    // Both lists are sorted, so the test holds whatever order values() returns them in.
    found.sort();
    values.sort();
    QCOMPARE(found, values);
}

void VCardParserTest::queriesParameters_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QString>("lastValue");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("has");

    // value() gives the last one written, while hasParameter() finds an earlier one too and
    // ignores case: value is "work", yet "HOME" is found.
    QTest::newRow("last written wins") << QByteArray("TEL;TYPE=home;TYPE=work:1") << QByteArray("TYPE")
                                       << QStringLiteral("work") << QStringLiteral("HOME") << true;
    // The blanks around the parameter's name are not part of it, so " type " is found as TYPE.
    QTest::newRow("name with blanks, any case") << QByteArray("TEL; type =cell:1") << QByteArray("TYPE")
                                                << QStringLiteral("cell") << QStringLiteral("CELL") << true;
    // The bare encoding is filed under ENCODING. TYPE therefore holds just HOME, and asking it for
    // quoted-printable must fail.
    QTest::newRow("bare encoding is no type") << QByteArray("NOTE;quoted-printable;HOME:a") << QByteArray("TYPE")
                                              << QStringLiteral("HOME") << QStringLiteral("quoted-printable")
                                              << false;
    // The escape is decoded before the comparison: ^'x^' is stored as x in double quotes and
    // matches a quoted X.
    QTest::newRow("escaped value compared decoded") << QByteArray("X-A;LABEL=\"^'x^'\":v") << QByteArray("LABEL")
                                                    << QStringLiteral("\"x\"") << QStringLiteral("\"X\"") << true;
    // Ignoring case has to cover ü and Ü as well. A comparison that folds only ASCII letters would
    // not match them.
    QTest::newRow("non-ASCII value") << QByteArray("X-A;LABEL=Z\xc3\xbcrich:v") << QByteArray("LABEL")
                                     << QString::fromUtf8("Z\xc3\xbcrich") << QString::fromUtf8("Z\xc3\x9cRICH")
                                     << true;
    // Without a TYPE parameter the value is empty, and asking for an empty value must not count as
    // a match.
    QTest::newRow("absent") << QByteArray("TEL;VALUE=uri:tel:1") << QByteArray("TYPE") << QString()
                            << QString() << false;
}

void VCardParserTest::queriesParameters()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, parameter);
    QFETCH(QString, lastValue);
    QFETCH(QString, asked);
    QFETCH(bool, has);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(card(line + "\r\n"), &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    const VCard::Property property = cards.first().properties().last();
    QCOMPARE(property.parameters.value(parameter), lastValue);
    QCOMPARE(property.hasParameter(parameter, asked), has);
}

void VCardParserTest::keepsGroupsAndCardText()
{
    // The three cards use different line ends and versions, and the last has no final line break.
    // The empty line put between the first two must not end up in the text of either.
    const QByteArray first = "BEGIN:VCARD\r\nVERSION:2.1\r\nitem1.EMAIL;INTERNET:a@example.org\r\nEND:VCARD\r\n";
    const QByteArray second = "BEGIN:VCARD\nVERSION:4.0\nUID:u-2\nFN:B\nEND:VCARD\n";
    const QByteArray third = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:C\r\nEND:VCARD";
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(first + "\r\n" + second + third, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 3);

    QCOMPARE(cards.at(0).text(), first);
    QCOMPARE(cards.at(1).text(), second);
    QCOMPARE(cards.at(2).text(), third);
    QCOMPARE(cards.at(0).version(), QStringLiteral("2.1"));
    QCOMPARE(cards.at(1).version(), QStringLiteral("4.0"));
    // A card without a UID line gives an empty string and no problem.
    QCOMPARE(cards.at(0).uid(), QString());
    QCOMPARE(cards.at(1).uid(), QStringLiteral("u-2"));

    const VCard::Property email = onlyProperty(cards.at(0), "EMAIL");
    // The group is split off the name, which is why the property is found as EMAIL and not as
    // item1.EMAIL.
    QCOMPARE(email.group, QByteArray("item1"));
    QCOMPARE(email.value, QStringLiteral("a@example.org"));
}

void VCardParserTest::contactProperties_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariantMap>("expected");

    const auto map = [](std::initializer_list<std::pair<QString, QVariant>> pairs) {
        QVariantMap result;
        for (const auto &pair : pairs) {
            result.insert(pair.first, pair.second);
        }
        return result;
    };
    const QString name = AbstractContact::NameProperty;
    const QString email = AbstractContact::EmailProperty;
    const QString emails = AbstractContact::AllEmailsProperty;
    const QString phone = AbstractContact::PhoneNumberProperty;
    const QString phones = AbstractContact::AllPhoneNumbersProperty;
    const QString groups = AbstractContact::GroupsProperty;

    // N lists family, given and additional names, then prefix and suffix. The display name puts
    // them in reading order: prefix, given, additional, family, suffix.
    QTest::newRow("name from N when FN is empty")
        << card("FN:\r\nN:Public;John;Quinlan;Dr.;Jr.\r\n")
        << map({{name, "Dr. John Quinlan Public Jr."}});
    // N is split at its unescaped semicolons before the parts are unescaped, so "Doe;Smith" stays
    // one family name. Empty parts leave no extra blanks.
    QTest::newRow("name from N with escaped separators")
        << card("N:Doe\\;Smith;Ann;;;\r\n") << map({{name, "Ann Doe;Smith"}});
    // The first component of ORG alone is used, both for the organization and for the name. The
    // unit "Sales" is left out, and the escaped comma does not end the component.
    QTest::newRow("name from ORG") << card("ORG:Acme\\, Inc.;Sales\r\n")
                                   << map({{name, "Acme, Inc."}, {AbstractContact::OrganizationProperty, "Acme, Inc."}});
    // The list keeps the order of the file. The preferred entry is picked for the single address
    // and for the name, though it comes second.
    QTest::newRow("name from the preferred e-mail")
        << card("EMAIL:a@x.org\r\nEMAIL;TYPE=pref:b@x.org\r\n")
        << map({{name, "b@x.org"}, {email, "b@x.org"}, {emails, QStringList{"a@x.org", "b@x.org"}}});
    QTest::newRow("name from the preferred phone number")
        << card("TEL:+1 555 0100\r\nTEL;TYPE=pref:+1 555 0199\r\n")
        << map({{name, "+1 555 0199"}, {phone, "+1 555 0199"}, {phones, QStringList{"+1 555 0100", "+1 555 0199"}}});
    // The e-mail address wins as a name although the phone number comes first in the card.
    QTest::newRow("name from the e-mail before the phone number")
        << card("TEL:+1 555 0100\r\nEMAIL:a@x.org\r\n")
        << map({{name, "a@x.org"}, {email, "a@x.org"}, {emails, QStringList{"a@x.org"}}, {phone, "+1 555 0100"},
                {phones, QStringList{"+1 555 0100"}}});
    // In 4.0 the lower rank is the more preferred one, so 2 beats 50.
    QTest::newRow("4.0 PREF ranks") << card("FN:A\r\nEMAIL;PREF=50:a@x.org\r\nEMAIL;PREF=2:b@x.org\r\n", "4.0")
        << map({{name, "A"}, {email, "b@x.org"}, {emails, QStringList{"a@x.org", "b@x.org"}}});
    // The bare PREF counts as a preferred type, so the second number is chosen over the first.
    QTest::newRow("2.1 bare PREF, first without") << card("FN:A\r\nTEL:1\r\nTEL;CELL;PREF:2\r\nTEL:3\r\n", "2.1")
        << map({{name, "A"}, {phone, "2"}, {phones, QStringList{"1", "2", "3"}}});
    // The number is stored without its "tel:" scheme. With no preference given, the first one in
    // the card is taken.
    QTest::newRow("first when none is preferred, tel: URI")
        << card("FN:A\r\nTEL;VALUE=uri:tel:+1-555-0100\r\nTEL:+1-555-0199\r\n", "4.0")
        << map({{name, "A"}, {phone, "+1-555-0100"}, {phones, QStringList{"+1-555-0100", "+1-555-0199"}}});
    // The lines are merged in the order of the file. "Work" occurs twice and is kept once, the
    // blank before it is trimmed, and the escaped comma keeps "Chess, club" together.
    QTest::newRow("groups from every CATEGORIES, trimmed, once")
        << card("FN:A\r\nCATEGORIES:Friends, Work\r\ncategories:Work,Chess\\, club\r\n")
        << map({{name, "A"}, {groups, QStringList{"Friends", "Work", "Chess, club"}}});
    QTest::newRow("IMPP, note, birthday, uid and the rest")
        << card("FN:A\r\nIMPP:xmpp:a@x.org\r\nNOTE:n\\nm\r\nBDAY:1980-03-22\r\nUID:u1\r\nNICKNAME:Al\r\nTITLE:Boss\r\n")
        << map({{name, "A"}, {AbstractContact::AllImppProperty, QStringList{"xmpp:a@x.org"}}, {AbstractContact::NoteProperty, "n\nm"},
                {AbstractContact::BirthdayProperty, "1980-03-22"}, {AbstractContact::UidProperty, "u1"}, {AbstractContact::NicknameProperty, "Al"},
                {AbstractContact::TitleProperty, "Boss"}});
}

void VCardParserTest::contactProperties()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariantMap, expected);

    const QVector<VCard> cards = VCardParser::parse(data);
    QCOMPARE(cards.size(), 1);
    QVariantMap properties = VCardContactMapping::contactProperties(cards.first());
    // The card's own text is taken out and checked against the input first. What is left is
    // compared as a whole map, so an extra key fails as much as a missing one.
    QCOMPARE(properties.take(AbstractContact::VCardProperty).toString().toUtf8(), data);
    QCOMPARE(properties, expected);
}

void VCardParserTest::decodesPictures_data()
{
    QTest::addColumn<QByteArray>("data");
    // A QSize stands for an inline image that must decode to that size. Any other value, a URL or
    // an invalid QVariant, is compared as it is.
    QTest::addColumn<QVariant>("picture");

    const QByteArray png = pngBase64(QSize(4, 3));
    // vCard 2.1 writers end Base64 data with an empty line, which must be neither part of the data
    // nor a problem.
    QTest::newRow("2.1 BASE64, folded, blank line after")
        << card("PHOTO;ENCODING=BASE64;TYPE=PNG:\r\n " + png.left(20) + "\r\n " + png.mid(20) + "\r\n\r\n", "2.1")
        << QVariant(QSize(4, 3));
    QTest::newRow("3.0 ENCODING=b") << card("PHOTO;ENCODING=b;TYPE=png:" + png + "\r\n") << QVariant(QSize(4, 3));
    QTest::newRow("4.0 data URI") << card("PHOTO:data:image/png;base64," + png + "\r\n", "4.0")
                                  << QVariant(QSize(4, 3));
    // The scheme and the word base64 are matched in any case, and the fold inside the data is
    // removed before decoding.
    QTest::newRow("4.0 data URI, folded, lower-case base64") << card("PHOTO:DATA:image/png;BASE64," + png.left(30) + "\r\n " + png.mid(30) + "\r\n", "4.0")
                                                             << QVariant(QSize(4, 3));
    // Text trims it off, as it does the line's other trailing blanks.
    QTest::newRow("4.0 data URI, no-break space after") << card("PHOTO:data:image/png;base64," + png + "\xc2\xa0\r\n", "4.0")
                                                        << QVariant(QSize(4, 3));
    QTest::newRow("4.0 data URI, header beyond ASCII") << card("PHOTO:data:image/png;name=\xc3\xa9;base64," + png + "\r\n", "4.0")
                                                       << QVariant(QSize(4, 3));
    QTest::newRow("URI photo") << card("PHOTO;VALUE=uri:http://example.org/a.png\r\n")
                               << QVariant(QUrl(QStringLiteral("http://example.org/a.png")));
    // Well-formed Base64 is no problem to the parser. It is the mapping that finds no image in it
    // and leaves the picture out, so the list of problems stays empty.
    QTest::newRow("Base64 that is no image gives no picture")
        << card("PHOTO;ENCODING=b:" + QByteArray("not an image").toBase64() + "\r\n") << QVariant();
}

void VCardParserTest::decodesPictures()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, picture);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(data, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    // value() returns an invalid QVariant for a missing key, which is what the row without a
    // picture expects.
    const QVariant found = VCardContactMapping::contactProperties(cards.first()).value(AbstractContact::PictureProperty);
    if (picture.userType() == QMetaType::QSize) {
        QCOMPARE(found.userType(), int(QMetaType::QImage));
        QCOMPARE(found.value<QImage>().size(), picture.toSize());
    } else {
        QCOMPARE(found, picture);
    }
}

void VCardParserTest::leavesPicturesTooLargeToDecode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");

    // 20000 x 20000 is 400,000,000 pixels, ten times the limit, and would take about 1.6 GB at
    // four bytes a pixel. 8000 x 5000 is exactly the 40,000,000 allowed.
    const QSize bomb(20000, 20000);
    const QByteArray bombPng = TestPicture::blackPng(bomb).toBase64();
    const QSize limit(8000, 5000);
    const QByteArray limitPng = TestPicture::blackPng(limit).toBase64();
    QTest::newRow("3.0 beyond the limit") << card("PHOTO;ENCODING=b;TYPE=png:" + bombPng + "\r\n") << bomb;
    QTest::newRow("4.0 data URI beyond the limit") << card("PHOTO:data:image/png;base64," + bombPng + "\r\n", "4.0") << bomb;
    // Adds one row of pixels: 8000 x 5001 is 40,008,000, just over the limit.
    QTest::newRow("one pixel beyond the limit")
        << card("PHOTO;ENCODING=b;TYPE=png:" + TestPicture::blackPng(QSize(8000, 5000) + QSize(0, 1)).toBase64() + "\r\n")
        << QSize(8000, 5001);
    // An invalid size marks the row whose picture must be decoded, as the limit itself is still
    // allowed.
    QTest::newRow("at the limit") << card("PHOTO;ENCODING=b;TYPE=png:" + limitPng + "\r\n") << QSize();
}

void VCardParserTest::leavesPicturesTooLargeToDecode()
{
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);

    const QVector<VCard> cards = VCardParser::parse(data);
    QCOMPARE(cards.size(), 1);
    const QString warning = QStringLiteral("PHOTO of %1 x %2 pixels ignored: a picture may have at most 40000000 pixels")
                                .arg(size.width())
                                .arg(size.height());
    // Both ways a card is read: whole, and the one property a contact is asked for.
    if (size.isValid()) {
        // The expected message has to be announced before the call. Each announcement covers one
        // message, and one that does not arrive fails the test, so both ways of reading have to
        // warn.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(VCardContactMapping::contactProperties(cards.first()).value(AbstractContact::PictureProperty), QVariant());
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        QCOMPARE(VCardContactMapping::contactProperty(data, AbstractContact::PictureProperty), QVariant());
    } else {
        // Checked by size, so a picture at the limit has to be decoded in full and not merely
        // accepted.
        QCOMPARE(VCardContactMapping::contactProperty(data, AbstractContact::PictureProperty).value<QImage>().size(), QSize(8000, 5000));
    }
}

void VCardParserTest::badInput_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("names");
    // The end of the one problem expected. An empty string means that none may be reported.
    QTest::addColumn<QString>("problem");

    const QByteArray good = card("FN:Good\r\n");
    QByteArray garbage;
    // The fixed seed gives the same bytes on every run. The unsigned arithmetic wraps around, and
    // the top byte is used because the low bits of such a generator repeat after a few steps.
    quint32 seed = 12345;
    for (int i = 0; i < 4096; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.append(char(seed >> 24));
    }
    // 52,428,800 bytes, well above the 16,777,216 at which a line is skipped.
    const QByteArray hugeLine(50 * 1024 * 1024, 'x');

    // Empty input is no problem, unlike input that has content but no card.
    QTest::newRow("empty") << QByteArray() << QStringList() << QString();
    // A card without its END is dropped, not returned with what was read so far.
    QTest::newRow("truncated") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Trun") << QStringList()
                               << "card 1: missing END:VCARD";
    // The next BEGIN ends the unfinished card. That one is lost, and the card starting there must
    // be read in full.
    QTest::newRow("missing END before the next card")
        << "BEGIN:VCARD\r\nFN:Lost\r\n" + good << QStringList{"Good"} << "card 1: missing END:VCARD";
    QTest::newRow("binary garbage") << garbage << QStringList() << "no vCard found";
    // The message starts with a number that depends on the garbage, so only its end is compared.
    // Both cards around the garbage have to survive.
    QTest::newRow("binary garbage between cards") << good + garbage + "\r\n" + good << QStringList{"Good", "Good"}
                                                  << " lines outside BEGIN:VCARD/END:VCARD ignored";
    QTest::newRow("binary garbage inside a card")
        << card("FN:Good\r\n\x01\x02\x7f\r\n") << QStringList{"Good"} << "card 1, line 4: not a property line";
    QTest::newRow("50 MB line inside a card") << card("FN:Good\r\nNOTE:" + hugeLine + "\r\n") << QStringList{"Good"}
                                              << "card 1, line 4: line longer than 16777216 bytes skipped";
    // The overlong line lies outside any card, so the missing card is the one thing reported.
    QTest::newRow("50 MB line without a line break") << hugeLine << QStringList() << "no vCard found";
    QTest::newRow("invalid Base64 photo")
        << card("FN:Good\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4A*A\r\n") << QStringList{"Good"}
        << "card 1: PHOTO holds invalid Base64 data";
    QTest::newRow("invalid Base64 data URI")
        << card("FN:Good\r\nPHOTO:data:image/png;base64,%%%\r\n", "4.0") << QStringList{"Good"}
        << "card 1: PHOTO holds invalid Base64 data";
    // Beyond ASCII, the data is invalid, whereas the header of a data URI may hold such
    // characters, as the rows of decodesPictures_data() show.
    QTest::newRow("data URI beyond ASCII") << card("FN:Good\r\nPHOTO:data:image/png;base64,iVBOR\xc3\xa9\r\n", "4.0")
                                           << QStringList{"Good"} << "card 1: PHOTO holds invalid Base64 data";
    // The blank alone would be accepted. It is the = with more data after it that makes this
    // invalid.
    QTest::newRow("data URI with padding inside") << card("FN:Good\r\nPHOTO:data:image/png;base64,iVBO Rw=0K\r\n", "4.0")
                                                << QStringList{"Good"} << "card 1: PHOTO holds invalid Base64 data";
    // A value in an unknown encoding cannot be read, so the property is dropped. An unknown
    // charset, in the next row, still leaves readable text, so there the property stays.
    QTest::newRow("unknown encoding") << card("FN:Good\r\nNOTE;ENCODING=X-ROT13:nop\r\n") << QStringList{"Good"}
                                      << "card 1: NOTE has unknown encoding \"X-ROT13\"";
    QTest::newRow("unknown charset") << card("FN;CHARSET=X-MARTIAN:Good\r\n", "2.1") << QStringList{"Good"}
                                     << "card 1: FN has unknown charset \"X-MARTIAN\", read as UTF-8";
}

void VCardParserTest::badInput()
{
    QFETCH(QByteArray, data);
    QFETCH(QStringList, names);
    QFETCH(QString, problem);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(data, &problems);
    QStringList found;
    for (const VCard &vcard : cards) {
        found.append(VCardContactMapping::contactProperties(vcard).value(AbstractContact::NameProperty).toString());
        // No row may give a picture or a note: the faulty PHOTO and NOTE properties have to be
        // left out altogether, while the rest of the card is kept.
        QVERIFY(!VCardContactMapping::contactProperties(vcard).contains(AbstractContact::PictureProperty));
        QVERIFY(vcard.properties("NOTE").isEmpty());
    }
    QCOMPARE(found, names);
    if (problem.isEmpty()) {
        QCOMPARE(problems, QStringList());
    } else {
        // One fault must give one message, even where the bad data runs over many lines.
        QCOMPARE(problems.size(), 1);
        // Only the end is compared, as the start of a message may hold a count.
        QVERIFY2(problems.first().endsWith(problem), qPrintable(problems.first()));
    }
}

void VCardParserTest::listsAtMostTwentyProblems()
{
    QByteArray body = "FN:Good\r\n";
    for (int i = 0; i < 50; ++i) {
        body += "no colon here\r\n";
    }
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(card(body), &problems);
    QCOMPARE(cards.size(), 1);
    // The one entry more is the summary line: of 50 faults, 20 are listed and the last entry
    // counts the other 30.
    QCOMPARE(problems.size(), VCardParser::MaxProblems + 1);
    QCOMPARE(problems.first(), QStringLiteral("card 1, line 4: not a property line"));
    QCOMPARE(problems.last(), QStringLiteral("30 more problems"));
}

void VCardParserTest::checksBase64AtEveryPosition_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<bool>("valid");
    // 51 symbols and one padding: faults fall before, inside and after runs of eight.
    const QByteArray encoded = QByteArray("Photos make up most of a vCard's bytes").toBase64();
    // The text has 38 bytes, which makes 13 groups of four symbols. The last group stands for two
    // bytes and so ends in one padding character.
    QCOMPARE(encoded.size(), 52);
    QTest::newRow("sound") << encoded << true;
    for (int i = 0; i < encoded.size(); ++i) {
        QByteArray withInvalid = encoded;
        // Replacing keeps the length at 52, so a check of the length alone would not notice the
        // fault. At 51 it is the padding that is replaced.
        withInvalid[i] = '!';
        QTest::addRow("invalid character at %d", i) << withInvalid << false;
        QByteArray withBlank = encoded;
        // The blank goes in before position i, a line break at even and a space at odd positions.
        // At 51 it separates the data from its padding, which must still be valid.
        withBlank.insert(i, i % 2 ? ' ' : '\n');
        QTest::addRow("blank at %d", i) << withBlank << true;
    }
}

void VCardParserTest::checksBase64AtEveryPosition()
{
    QFETCH(QByteArray, encoded);
    QFETCH(bool, valid);
    // The check without decoding and the decoder itself have to agree on every input.
    QCOMPARE(VCardSyntax::isValidBase64(encoded), valid);
    bool decoded = false;
    VCardSyntax::decodeBase64(encoded, &decoded);
    QCOMPARE(decoded, valid);
}

void VCardParserTest::cardTextsAndSinglePropertiesReadAsTheWholeCard_data()
{
    QTest::addColumn<QByteArray>("data");

    const QByteArray png = pngBase64(QSize(2, 2));
    // 30 faults are more than the 20 that are listed, so the summary line has to be the same in
    // both readings as well.
    QByteArray manyProblems = "FN:Good\r\n";
    for (int i = 0; i < 30; ++i) {
        manyProblems += "no colon here\r\n";
    }
    // A "data:" URI only once decoded from its charset.
    const QString dataUri = QString::fromUtf8("data:;base64,\xc3\xa9");
    // Copies the 14 UTF-16 units of the string as 28 bytes. On a little-endian machine that is the
    // UTF-16LE the property declares.
    const QByteArray utf16DataUri(reinterpret_cast<const char *>(dataUri.utf16()), dataUri.size() * 2);
    QTest::newRow("every line ending, folded")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\nFN:Ann\r\n  Lee\r\r\nEMAIL:a@x.org\rEND:VCARD\rBEGIN:VCARD\r\r\nFN:Bob\nEND:VCARD\r\n");
    QTest::newRow("2.1 quoted-printable soft breaks and charsets")
        << card("FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Ren=E9=\r\n Lee\r\nNOTE;QUOTED-PRINTABLE:one=0D=0A=\r\nTEL:1\r\n"
                "TITLE;CHARSET=windows-1252:\x80 5\r\n", "2.1");
    QTest::newRow("name from N, groups, escapes")
        << card("FN:\r\nitem1.N:Doe\\;Smith;Ann;;;\r\nitem1.X-ABLabel:x\r\nCATEGORIES:Friends, Work\r\ncategories:Work,Chess\\, club\r\n");
    QTest::newRow("name from ORG, then e-mail, then phone")
        << card("ORG:Acme\\, Inc.;Sales\r\n") + card("TEL;TYPE=pref:+1 555 0199\r\nEMAIL:a@x.org\r\nEMAIL;PREF=1:b@x.org\r\n", "4.0")
               + card("TEL:+1 555 0100\r\nTEL;VALUE=uri:tel:+1-555-0199;PREF=1\r\n", "4.0");
    // The first UID stands before the VERSION line, yet its version decides how it is decoded.
    // Reading a single property has to find the version just as the whole parse does.
    QTest::newRow("VERSION after UID, 4.0 UID as URI")
        << QByteArray("BEGIN:VCARD\r\nUID:a\\,b\r\nVERSION:4.0\r\nUID:urn:a\\,b\r\nFN:x\r\nEND:VCARD\r\n");
    QTest::newRow("empty UID, then one") << card("UID:\r\nUID: u-1 \r\nFN:x\r\nNICKNAME:Al\r\nBDAY:1980-03-22\r\nIMPP:xmpp:a@x.org\r\n");
    // The first card has a photo that is no image before one that is, so both readings have to
    // settle on the same PHOTO.
    QTest::newRow("pictures: invalid, inline, URI")
        << card("FN:P\r\nPHOTO;ENCODING=b:" + QByteArray("not an image").toBase64() + "\r\nPHOTO;ENCODING=b;TYPE=PNG:" + png + "\r\n")
               + card("PHOTO:data:image/png;base64," + png + "\r\n", "4.0") + card("PHOTO;VALUE=uri:http://example.org/a.png\r\n");
    QTest::newRow("unsound properties dropped")
        << card("FN:Good\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4A*A\r\nNOTE;ENCODING=X-ROT13:nop\r\nEMAIL:a@x.org\r\n"
                "PHOTO:data:image/png;base64,%%%\r\nX-A;CHARSET=UTF-16LE;VALUE=uri:" + utf16DataUri + "\r\n\x01\x02\r\n", "4.0");
    QTest::newRow("unknown charset") << card("FN;CHARSET=X-MARTIAN:Good\r\nNOTE;CHARSET=X-MARTIAN:n\r\n", "2.1");
    // The last 11 bytes are "END:VCARD" with its CR LF, so chopping them leaves a final card
    // without an end. Of the cards in this input, just the one in the middle is complete.
    QTest::newRow("missing END, lines outside, byte order mark")
        << "\xEF\xBB\xBFnoise\r\nBEGIN:VCARD\r\nFN:Lost\r\n" + card("FN:Good\r\n") + "trailing\r\n" + card("FN:Cut\r\n").chopped(11);
    QTest::newRow("more problems than are listed") << card(manyProblems);
    QTest::newRow("no card") << QByteArray("garbage\r\n");
}

// The full parse is the reference. The quicker ways, cutting out card texts and reading single
// properties from such a text, must give the same cards, problems and values. No expected values
// are written in the rows, so a new row needs just its data.
void VCardParserTest::cardTextsAndSinglePropertiesReadAsTheWholeCard()
{
    QFETCH(QByteArray, data);

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(data, &problems);
    QStringList textProblems;
    const QVector<QByteArray> texts = VCardParser::cardTexts(data, &textProblems);
    QCOMPARE(textProblems, problems);
    QCOMPARE(texts.size(), cards.size());
    QStringList keys = VCardContactMapping::writableKeys();
    // These keys are not taken from writableKeys(). For the unknown one, both ways have to give an
    // invalid value.
    keys << AbstractContact::VCardProperty << AbstractContact::UidProperty << QStringLiteral("no-such-key");
    for (int i = 0; i < cards.size(); ++i) {
        const VCard &whole = cards.at(i);
        QCOMPARE(texts.at(i), whole.text());
        // Starts with a name no card has, for which both ways must return an empty list.
        QByteArrayList names{"NO-SUCH-PROPERTY"};
        for (const VCard::Property &property : whole.properties()) {
            names.append(property.name);
        }
        for (const QByteArray &name : qAsConst(names)) {
            const QVector<VCard::Property> expected = whole.properties(name);
            // Reads from the text of the card again, so it depends on that text keeping every line
            // the full parse used.
            const QVector<VCard::Property> read = VCardParser::properties(whole.text(), {name});
            // Comparing the sizes first keeps the loop below within both lists.
            QCOMPARE(read.size(), expected.size());
            for (int p = 0; p < read.size(); ++p) {
                QVERIFY2(sameProperty(read.at(p), expected.at(p)), name.constData());
            }
        }
        const QVariantMap properties = VCardContactMapping::contactProperties(whole);
        for (const QString &key : qAsConst(keys)) {
            // A key the card has no value for must give the same invalid QVariant that the map
            // returns for a missing key.
            const QVariant value = VCardContactMapping::contactProperty(whole.text(), key);
            QVERIFY2(sameValue(value, properties.value(key)), qPrintable(QStringLiteral("card %1, %2: %3").arg(i).arg(key, value.toString())));
        }
    }
}

// Runs with a QCoreApplication, so no display is needed. Decoding into QImage works without one.
QTEST_GUILESS_MAIN(VCardParserTest)

#include "tst_vcardparser.moc"
