// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vcardcontactmapping.h>
#include <vcardlinereader.h>
#include <vcardparser.h>
#include <vcardwriter.h>

#include <LumoPeopleBackend/abstractcontact.h>

#include <QImage>
#include <QTest>
#include <QUrl>

using Orvel::AbstractContact;

namespace {
// Counted without the line break but with the leading space of a folded line: in the CR row of
// editKeepsOtherLines_data the first line is "NOTE:" plus 70 letters, 5 + 70 = 75.
constexpr int MaxLineOctets = 75;

/** The offset of the ':' that ends the name and parameters of @p line, or -1. */
int headEnd(const QByteArray &line)
{
    // Toggles at each double quote, so a ':' inside a quoted parameter value does not end the
    // head. In FN;X-LONG="pp;:":Old the result is the offset of the second colon. A quote left
    // open hides the colons after it and gives -1.
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == '"') {
            quoted = !quoted;
        } else if (line.at(i) == ':' && !quoted) {
            return i;
        }
    }
    return -1;
}

/**
 * What is wrong with the physical lines of @p text, or empty: each must end with @p lineBreak
 * and hold no other, be at most 75 octets of whole UTF-8 characters, and keep a property's
 * name and parameters unfolded on its first line, which only they may make longer.
 */
QString malformation(const QByteArray &text, const QByteArray &lineBreak)
{
    // Must come first: once the text is known to end with a break, indexOf() in the loop finds one
    // from any start before the end, so end is not -1 and start moves forward. Empty text also
    // stops here.
    if (!text.endsWith(lineBreak)) {
        return QStringLiteral("no line break at the end");
    }
    bool quotedPrintable = false;
    bool softBreak = false;
    for (int start = 0; start < text.size();) {
        const int end = text.indexOf(lineBreak, start);
        const QByteArray line = text.mid(start, end - start);
        start = end + lineBreak.size();
        // Cut to 80 octets so that a value of thousands of octets does not flood the failure
        // message.
        const QString quoted = QLatin1Char('"') + QString::fromUtf8(line.left(80)) + QLatin1Char('"');
        // The line was cut at the expected break, so a CR or LF still in it belongs to a break of
        // another kind, such as a bare LF in a CR LF card.
        if (line.contains('\r') || line.contains('\n')) {
            return QStringLiteral("another line break in %1").arg(quoted);
        }
        // Decoding puts a replacement character where a sequence is incomplete, so a cut character
        // does not encode back to the same octets. A line ending with C3, the first half of é,
        // would come back ending with EF BF BD.
        if (QString::fromUtf8(line).toUtf8() != line) {
            return QStringLiteral("a character cut in two in %1").arg(quoted);
        }
        // A line goes on from the one before either by a leading space or, in quoted-printable,
        // because the previous line ended in a soft break; the latter needs no space. Such lines
        // have no head of their own to look for.
        const bool continued = softBreak || line.startsWith(' ');
        if (!continued) {
            if (headEnd(line) < 0) {
                return QStringLiteral("name or parameters folded in %1").arg(quoted);
            }
            // Set at a property's first line and kept through its continuation lines, whose own
            // text does not name the encoding.
            quotedPrintable = line.left(headEnd(line)).toUpper().contains("QUOTED-PRINTABLE");
        }
        // Only a head too long for a line makes one longer; a soft break may follow its ':'.
        if (line.size() > MaxLineOctets && (continued || line.size() - headEnd(line) - 1 > 1)) {
            // For a first line, size minus headEnd() minus 1 is the number of octets after the
            // ':'. A 96-octet head with nothing or a single '=' behind it passes; with two octets
            // of value it fails. A continued line has no such allowance and fails from 76 octets.
            return QStringLiteral("%1 octets in %2").arg(line.size()).arg(quoted);
        }
        // Set last, because the test for a continued line above needs the state left by the
        // previous line. A trailing '=' counts in quoted-printable alone: base64 padding ends with
        // the same character, and the line after it may be a new property.
        softBreak = quotedPrintable && line.endsWith('=');
    }
    return QString();
}

/** The unfolded lines of @p text but those of property @p name. */
QByteArrayList linesBut(const QByteArray &text, const QByteArray &name)
{
    QByteArrayList lines;
    // Compares unfolded lines, so two cards that fold the same property at different places count
    // as equal here; the folds themselves are checked by malformation().
    VCardLineReader reader(text, VCardParser::MaxLineLength);
    VCardLineReader::Line line;
    while (reader.next(&line)) {
        QByteArray head = line.text.left(headEnd(line.text));
        if (head.contains(';')) {
            // Parameters go before the group is looked for, since a parameter value may hold a '.'
            // that lastIndexOf() would take for the end of the group.
            head.truncate(head.indexOf(';'));
        }
        // Drops the group and ignores case: "item1.FN" compares as "FN". Without a dot
        // lastIndexOf() gives -1 and mid(0) keeps the whole head. The name passed in must be in
        // upper case, as the left side is.
        if (head.mid(head.lastIndexOf('.') + 1).toUpper() != name) {
            // This constructor copies the octets, so the lines in the list do not depend on the
            // buffer behind line.text while the reader goes on.
            lines.append(QByteArray(line.text.constData(), line.text.size()));
        }
    }
    return lines;
}

/** @p text with its line breaks as a text value reads them back: CR LF and CR as LF. */
QString withLfBreaks(QString text)
{
    // CR LF has to be replaced first. With the single CR first, "\r\n" would turn into two line
    // feeds and one break would read as two.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
}

/** New cards read back as written; edits change one property and keep every other line byte for byte. */
class VCardWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createdCardReadsBack();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added, so the two names must stay in step.
    void writesEveryValueEscaped_data();
    void writesEveryValueEscaped();
    void writesWellFormedLines_data();
    void writesWellFormedLines();
    void writesOnlyBirthdaysThatAreDates_data();
    void writesOnlyBirthdaysThatAreDates();
    void editKeepsOtherLines_data();
    void editKeepsOtherLines();
    void refusesWhatItCannotWrite();
    void writesAnyPropertyByItsRule_data();
    void writesAnyPropertyByItsRule();
    void writesTheUidAfterTheVersion_data();
    void writesTheUidAfterTheVersion();
};

// Writes a full set of properties into a new card, parses it and compares the whole map read back.
// Entries that need their own comparison are taken out of the map first, so a key that is read
// back without being expected fails the last comparison.
void VCardWriterTest::createdCardReadsBack()
{
    // Width and height differ, so a swap of the two shows. The picture is compared by pixels after
    // conversion to the same format, which means the encoding in the card has to be lossless.
    QImage image(5, 7, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QVariantMap properties;
    // Holds the characters with a meaning in vCard text, ';', ',' and '\\', next to quotes and a
    // non-ASCII letter, so both the escaping and the UTF-8 have to survive.
    properties.insert(AbstractContact::NameProperty, QStringLiteral("Zoë O'Neill, Jr.; \"the\" \\ second"));
    properties.insert(AbstractContact::EmailProperty, QStringLiteral("b@x.org"));
    properties.insert(AbstractContact::AllEmailsProperty, QStringList{"a@x.org", "b@x.org"});
    properties.insert(AbstractContact::AllPhoneNumbersProperty, QStringList{"+1 555 0100"});
    properties.insert(AbstractContact::GroupsProperty, QStringList{"Friends", "Chess, club"});
    properties.insert(AbstractContact::PictureProperty, image);
    properties.insert(AbstractContact::NoteProperty, QStringLiteral("line one\nline two"));

    const QByteArray text = VCardContactMapping::createCard(properties, QStringLiteral("uid-1"));
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(text, &problems);
    // A card that parses but leaves a complaint is a failure too; checking the number of cards
    // alone would miss it.
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().version(), QStringLiteral("4.0"));
    QCOMPARE(cards.first().uid(), QStringLiteral("uid-1"));

    QVariantMap read = VCardContactMapping::contactProperties(cards.first());
    QCOMPARE(read.take(AbstractContact::PictureProperty).value<QImage>().convertToFormat(QImage::Format_ARGB32), image);
    // The map also carries the card's own text, which must equal the written octets exactly.
    QCOMPARE(read.take(AbstractContact::VCardProperty).toString().toUtf8(), text);
    QCOMPARE(read.take(AbstractContact::UidProperty).toString(), QStringLiteral("uid-1"));
    QVariantMap expected = properties;
    expected.remove(AbstractContact::PictureProperty);
    expected.insert(AbstractContact::AllEmailsProperty, QStringList{"b@x.org", "a@x.org"});
    // Not among the properties written: reading derives the single number from the list of
    // numbers, here its only entry.
    expected.insert(AbstractContact::PhoneNumberProperty, QStringLiteral("+1 555 0100"));
    QCOMPARE(read, expected);
}

// Crosses 4 targets, 13 keys and 16 pieces into 832 rows. Each row puts one awkward piece into an
// otherwise plain value and states what must be read back, or an invalid QVariant if the writer
// has to refuse it.
void VCardWriterTest::writesEveryValueEscaped_data()
{
    QTest::addColumn<QByteArray>("card"); // edited; a new card when empty
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("name"); // of the property written
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected"); // as read back; invalid when the value is refused

    // The '|' marks stand for line breaks and are replaced at the end, so the same card exists
    // with each kind of break; no value in it may contain a '|'. X-KEPT has a quoted ';' and an
    // escaped comma, which would change if an edit parsed and rewrote lines it should leave alone.
    const auto card = [](const QByteArray &version, const QByteArray &lineBreak) {
        return QByteArray("BEGIN:VCARD|VERSION:" + version + "|FN:Old Name|N:Name;Old;;;|EMAIL;TYPE=work:old@x.org|"
                          "TEL;TYPE=cell:+1 555 0100|ORG:Old Co;Unit|NOTE:old\\, note|X-KEPT;X-P=\"a;b\":kept\\, as is|"
                          "END:VCARD|")
            .replace('|', lineBreak);
    };
    const std::tuple<const char *, QByteArray, QByteArray> targets[] = {
        {"new card", QByteArray(), "\r\n"},
        {"2.1, CR LF", card("2.1", "\r\n"), "\r\n"},
        {"3.0, LF", card("3.0", "\n"), "\n"},
        {"4.0, CR", card("4.0", "\r"), "\r"},
    };
    // Inserted into the middle or at the end of a value. The escape lookalike is four literal
    // characters, backslash, n, backslash, comma, and must not come back as a line feed and a
    // comma. The last piece is 2 + 3 + 4 = 9 octets repeated 400 times, 3600 octets, which forces
    // many folds among multi-octet characters.
    const std::pair<const char *, QString> pieces[] = {
        {"sound", QString()},
        {"CR", QStringLiteral("\r")},
        {"LF", QStringLiteral("\n")},
        {"CR LF", QStringLiteral("\r\n")},
        {"new property", QStringLiteral("\nEMAIL:x@y")},
        {"new card", QStringLiteral("\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Evil")},
        {"control character", QStringLiteral("\x01\x7f")},
        {"semicolon", QStringLiteral(";")},
        {"comma", QStringLiteral(",")},
        {"backslash", QStringLiteral("\\")},
        {"escape lookalike", QStringLiteral("\\n\\,")},
        {"colon", QStringLiteral(":")},
        {"double quote", QStringLiteral("\"")},
        {"non-ASCII", QStringLiteral("Zoë 東京 😀")},
        {"very long", QString(3000, QLatin1Char('x'))},
        {"very long non-ASCII", QStringLiteral("é€😀").repeated(400)},
    };

    // Decides how a piece is built into the value and which pieces count as refused. It is local
    // to this table and separate from VCardWriter::Kind.
    enum Kind { Text, TextList, UriList, Date, Picture };
    const std::tuple<QString, QByteArray, Kind> keys[] = {
        {AbstractContact::NameProperty, "FN", Text},
        {AbstractContact::EmailProperty, "EMAIL", Text},
        {AbstractContact::AllEmailsProperty, "EMAIL", TextList},
        {AbstractContact::PhoneNumberProperty, "TEL", Text},
        {AbstractContact::AllPhoneNumbersProperty, "TEL", TextList},
        {AbstractContact::GroupsProperty, "CATEGORIES", TextList},
        {AbstractContact::PictureProperty, "PHOTO", Picture},
        {AbstractContact::OrganizationProperty, "ORG", Text},
        {AbstractContact::NoteProperty, "NOTE", Text},
        {AbstractContact::BirthdayProperty, "BDAY", Date},
        {AbstractContact::NicknameProperty, "NICKNAME", Text},
        {AbstractContact::TitleProperty, "TITLE", Text},
        {AbstractContact::AllImppProperty, "IMPP", UriList},
    };
    QStringList covered;
    for (const auto &key : keys) {
        covered.append(std::get<0>(key));
    }
    // QStringList compares in order, so the table must list the writable keys in the same order as
    // writableKeys(). A key that becomes writable without a row here fails at this point instead
    // of going untested.
    QCOMPARE(covered, VCardContactMapping::writableKeys());

    for (const auto &target : targets) {
        for (const auto &key : keys) {
            for (const auto &piece : pieces) {
                const QString &hostile = piece.second;
                // The control character piece is the one that contains \x01, so this single test
                // identifies it.
                const bool control = hostile.contains(QLatin1Char('\x01'));
                const bool lineBreak = hostile.contains(QLatin1Char('\r')) || hostile.contains(QLatin1Char('\n'));
                QVariant value;
                QVariant expected;
                switch (std::get<2>(key)) {
                case Text:
                    value = QString(QStringLiteral("Ann") + hostile + QStringLiteral("Lee"));
                    // Text can hold a line break through escaping but does not keep its kind:
                    // "Ann\r\nLee" is expected as "Ann\nLee". A control character has no escape
                    // and makes the write fail.
                    expected = control ? QVariant() : QVariant(withLfBreaks(value.toString()));
                    break;
                case TextList:
                    // A list of one entry: with the comma piece, "Ann,Lee" must come back as one
                    // entry and not be split in two.
                    value = QStringList{QStringLiteral("Ann") + hostile + QStringLiteral("Lee")};
                    expected = control ? QVariant() : QVariant(QStringList{withLfBreaks(value.toStringList().first())});
                    break;
                case UriList:
                    value = QStringList{QStringLiteral("xmpp:ann") + hostile + QStringLiteral("@x.org")};
                    // A URI is written without escaping, so a line break in it would start a new
                    // line of the card; it is refused instead of normalised as in text. Commas,
                    // semicolons and backslashes come back unchanged.
                    expected = control || lineBreak ? QVariant() : value;
                    break;
                case Date:
                    value = QString(QStringLiteral("2000-01-01") + hostile);
                    // The empty piece alone leaves a date; whatever else follows the day makes the
                    // value something other than a date.
                    expected = hostile.isEmpty() ? value : QVariant();
                    break;
                case Picture:
                    // QUrl percent-encodes what a URI cannot hold.
                    value = QUrl(QStringLiteral("http://example.org/ann") + hostile);
                    // Hence no piece is refused for this key, not even the control character and
                    // the line breaks.
                    expected = value;
                    break;
                }
                QTest::addRow("%s, %s, %s", std::get<0>(target), qPrintable(std::get<0>(key)), piece.first)
                    << std::get<1>(target) << std::get<2>(target) << std::get<0>(key) << std::get<1>(key) << value
                    << expected;
            }
        }
    }
}

// Writes the value into a new or an existing card, then checks refusal, line format, untouched
// lines, a single property of that name, and the value read back, in that order.
void VCardWriterTest::writesEveryValueEscaped()
{
    QFETCH(QByteArray, card);
    QFETCH(QByteArray, lineBreak);
    QFETCH(QString, key);
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);

    // Gives the new card two known properties, so that it too has lines besides the one under test
    // to compare.
    const QVariantMap base{{AbstractContact::NameProperty, QStringLiteral("Old Name")},
                           {AbstractContact::NoteProperty, QStringLiteral("old, note")}};
    QVariantMap properties = base;
    properties.insert(key, value);
    const QString uid = QStringLiteral("uid-1");
    // For a new card the state before is a second card made from the base map with the same UID;
    // with another UID the UID lines would differ and the comparison of the other lines would
    // fail.
    const QByteArray before = card.isEmpty() ? VCardContactMapping::createCard(base, uid) : card;
    const QByteArray written = card.isEmpty() ? VCardContactMapping::createCard(properties, uid)
                                              : VCardContactMapping::withProperty(card, key, value);
    // An invalid expected value marks a refusal, which the writer reports with an empty array and
    // not with a partly written card.
    if (!expected.isValid()) {
        QCOMPARE(written, QByteArray());
        return;
    }
    QVERIFY(!written.isEmpty());
    const QString malformed = malformation(written, lineBreak);
    QVERIFY2(malformed.isEmpty(), qPrintable(malformed));

    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(written, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    QCOMPARE(linesBut(written, name), linesBut(before, name));
    // With the "new property" piece, text such as "\nEMAIL:x@y" would give a second EMAIL if its
    // line feed reached the card unescaped.
    QCOMPARE(cards.first().properties(name).size(), 1);
    QCOMPARE(VCardContactMapping::contactProperties(cards.first()).value(key), expected);
}

void VCardWriterTest::writesWellFormedLines_data()
{
    QTest::addColumn<QByteArray>("card"); // edited; a new card when empty
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // Ten octets in all, 1 + 2 + 3 + 4, so a cut every 75 octets meets characters of different
    // widths.
    const QString mixed = QStringLiteral("aé€😀"); // one to four octets a character
    for (int shift = 0; shift < 4; ++shift) {
        // Each leading 'x' moves the text by one octet and with it the places where folds would
        // cut characters. Thirty repeats make 300 octets, enough for several folds.
        const QString value = QString(shift, QLatin1Char('x')) + mixed.repeated(30);
        QTest::addRow("new card, characters of every width across the folds, shifted by %d", shift)
            << QByteArray() << QByteArray("\r\n") << AbstractContact::NameProperty << value;
        // The old head is 84 octets before its ':' even without a shift: 11 up to the opening
        // quote, 70 letters, then ";:" and the closing quote. It must stay in one piece, and its
        // quoted ':' must not be taken for the end.
        QTest::addRow("long parameters, characters of every width, shifted by %d", shift)
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN;X-LONG=\"" + QByteArray(70 + shift, 'p')
                          + ";:\":Old\r\nEND:VCARD\r\n")
            << QByteArray("\r\n") << AbstractContact::NameProperty << value;
    }
    // With ".NOTE:" the head takes 96 octets, too long for a line by its group name and not by its
    // parameters.
    const QByteArray longGroup(90, 'g');
    QTest::newRow("long group name, LF card")
        << QByteArray("BEGIN:VCARD\nVERSION:4.0\n" + longGroup + ".NOTE:old\nEND:VCARD\n") << QByteArray("\n")
        << AbstractContact::NoteProperty << mixed.repeated(20);
    // 69 + 6 octets for ".NOTE:" fill the line to exactly 75, so the value has no room beside the
    // head and goes on folded lines.
    QTest::newRow("long head exactly one line, then the value")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\n" + QByteArray(69, 'g') + ".NOTE:old\r\nEND:VCARD\r\n")
        << QByteArray("\r\n") << AbstractContact::NoteProperty << QString(100, QLatin1Char('n'));
    // The line feed in the value makes a 2.1 card use quoted-printable, whose soft breaks end in
    // '='. After a head that is already too long, that '=' may be the one octet following the ':'.
    QTest::newRow("2.1 quoted-printable after long parameters")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;X-LONG=" + QByteArray(80, 'p') + ":old\r\nEND:VCARD\r\n")
        << QByteArray("\r\n") << AbstractContact::NoteProperty << QStringLiteral("one\ntwo ") + mixed.repeated(20);
    QTest::newRow("2.1 quoted-printable after short parameters")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:old\r\nEND:VCARD\r\n") << QByteArray("\r\n")
        << AbstractContact::NoteProperty << QStringLiteral("one\ntwo ") + mixed.repeated(20);
}

void VCardWriterTest::writesWellFormedLines()
{
    QFETCH(QByteArray, card);
    QFETCH(QByteArray, lineBreak);
    QFETCH(QString, key);
    QFETCH(QString, value);

    const QByteArray written = card.isEmpty() ? VCardContactMapping::createCard({{key, value}}, QStringLiteral("u"))
                                              : VCardContactMapping::withProperty(card, key, value);
    const QString malformed = malformation(written, lineBreak);
    QVERIFY2(malformed.isEmpty(), qPrintable(malformed));
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(written, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    // The values here contain no CR, so they must come back exactly as given, with no line breaks
    // to normalise.
    QCOMPARE(VCardContactMapping::contactProperties(cards.first()).value(key).toString(), value);
}

void VCardWriterTest::writesOnlyBirthdaysThatAreDates_data()
{
    QTest::addColumn<QString>("birthday");
    QTest::addColumn<bool>("date");

    // Full, partial and basic forms, some with times. "--0229" has no year to contradict the day,
    // and year 0000 counts as a leap year because 0 is divisible by 400.
    for (const char *date : {"1985-04-12", "19850412", "1985-04", "1985", "--0412", "--04-12", "---12", "--0229",
                             "0000-02-29", "1985-04-12T10:22:00Z", "19850412T102200-0500",
                             "1985-04-12T10:22:00.5+01:00"}) {
        QTest::newRow(date) << QString::fromLatin1(date) << true;
    }
    // 2001 is no leap year, April has 30 days, and hour 24 and minute 60 are out of range.
    // "198504" is refused although "1985-04" is accepted, and "1985-0412" mixes both notations.
    // The last three fail by one character of white space, so nothing is trimmed.
    for (const char *noDate : {"2001-02-29", "2000-13-01", "2000-04-31", "1985-04-12T24", "1985-04-12T10:60",
                               "198504", "1985-0412", "yesterday", "2000-01-01\n", " 2000-01-01", "2000-01-01 "}) {
        QTest::newRow(noDate) << QString::fromLatin1(noDate) << false;
    }
    // Stands outside the loop because fromLatin1() cannot carry these characters. They are
    // full-width digits, which QChar::isDigit() accepts, so a check built on it would let this row
    // through.
    QTest::newRow("digits that are not ASCII") << QStringLiteral("２０００-01-01") << false;
}

void VCardWriterTest::writesOnlyBirthdaysThatAreDates()
{
    QFETCH(QString, birthday);
    QFETCH(bool, date);

    const QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nBDAY:1970-01-01\r\nEND:VCARD\r\n";
    // Each row goes through both ways of writing, a new card and an edit that replaces an existing
    // birthday, and both must reach the same verdict.
    const QByteArray created = VCardContactMapping::createCard({{AbstractContact::BirthdayProperty, birthday}}, QStringLiteral("u"));
    const QByteArray edited = VCardContactMapping::withProperty(card, AbstractContact::BirthdayProperty, birthday);
    QCOMPARE(created.isEmpty(), !date);
    QCOMPARE(edited.isEmpty(), !date);
    if (date) {
        // The date is kept in the notation it was given in: "19850412" does not become
        // "1985-04-12". value(0) yields a default card if parsing found none, so the comparison
        // fails instead of reading past the end.
        QCOMPARE(VCardContactMapping::contactProperties(VCardParser::parse(created).value(0)).value(AbstractContact::BirthdayProperty).toString(),
                 birthday);
        QCOMPARE(VCardContactMapping::contactProperties(VCardParser::parse(edited).value(0)).value(AbstractContact::BirthdayProperty).toString(),
                 birthday);
    }
}

// Each row gives a card, one change and the exact card expected. The head and tail around the
// changed line are shared, so a stray change to them shows in any row.
void VCardWriterTest::editKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("after");

    // A mixed-case parameter, a quoted ';', a backslash and a trailing space, each of which would
    // be lost or altered if the line were normalised.
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ODD;x-Keep=\"a;b\":\\,kept as is \r\n";
    const QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:\r\n /9j/4AAQ\r\n";
    // The first space of the second line is the fold and the second belongs to the value, which
    // reads "folded note".
    const QByteArray tail = "NOTE:folded\r\n  note\r\nEND:VCARD\r\n";

    QTest::newRow("name replaced, parameters and group kept")
        << head + "item1.FN;LANGUAGE=de:Alt\r\n" + photo + tail << AbstractContact::NameProperty
        << QVariant(QStringLiteral("Neu, Name")) << head + "item1.FN;LANGUAGE=de:Neu\\, Name\r\n" + photo + tail;
    QTest::newRow("name added before END") << head + tail << AbstractContact::NameProperty
        << QVariant(QStringLiteral("New")) << head + "NOTE:folded\r\n  note\r\nFN:New\r\nEND:VCARD\r\n";
    // An invalid QVariant asks for removal. The continuation line has to go as well, or it would
    // attach itself to the photo above.
    QTest::newRow("note removed with its folded line") << head + photo + tail << AbstractContact::NoteProperty << QVariant()
                                                       << head + photo + "END:VCARD\r\n";
    // The preferred address is the second EMAIL line, so the edit has to pick it by its TYPE=pref
    // and not by position.
    QTest::newRow("preferred e-mail replaced, the other kept")
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL;TYPE=pref:b@x.org\r\n" + tail << AbstractContact::EmailProperty
        << QVariant(QStringLiteral("c@x.org"))
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL;TYPE=pref:c@x.org\r\n" + tail;
    QTest::newRow("e-mail list: kept lines stay, new ones follow")
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL:b@x.org\r\n" + tail << AbstractContact::AllEmailsProperty
        << QVariant(QStringList{"a@x.org", "d@x.org"})
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL:d@x.org\r\n" + tail;
    // The comma between groups is written bare and the one inside "y, z" escaped; otherwise three
    // groups would be read back.
    QTest::newRow("groups joined into one line")
        << head + "CATEGORIES:a\r\n" + tail + "" << AbstractContact::GroupsProperty
        << QVariant(QStringList{"x", "y, z"}) << head + "CATEGORIES:x,y\\, z\r\n" + tail;
    // ENCODING=b and TYPE=JPEG described the inline data. Left in place, they would tell a reader
    // to decode the URL as base64.
    QTest::newRow("picture URL replaces photo, own parameters dropped") << head + photo + tail
        << AbstractContact::PictureProperty << QVariant(QUrl(QStringLiteral("http://example.org/p.png")))
        << head + "PHOTO;VALUE=uri:http://example.org/p.png\r\n" + tail;
    // The ';' in the new name is escaped, as a bare one would start another unit. The units behind
    // the first component keep their own escapes.
    QTest::newRow("organization: the first component replaced, the units kept")
        << head + "ORG;TYPE=work:Old\\, Co;Unit\\;A;Unit B\r\n" + tail << AbstractContact::OrganizationProperty
        << QVariant(QStringLiteral("New; Co")) << head + "ORG;TYPE=work:New\\; Co;Unit\\;A;Unit B\r\n" + tail;
    QTest::newRow("CR CR LF card: the new line ends with CR LF")
        << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:A\r\r\nEND:VCARD\r\r\n") << AbstractContact::NoteProperty
        << QVariant(QStringLiteral("n"))
        << QByteArray("BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:A\r\r\nNOTE:n\r\nEND:VCARD\r\r\n");
    // 5 + 70 octets fill the first line; the other 10 letters follow a CR and a space. The fold
    // uses the card's own break, not CR LF.
    QTest::newRow("CR card: the new lines end with CR")
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:A\rEND:VCARD\r") << AbstractContact::NoteProperty
        << QVariant(QString(80, QLatin1Char('n')))
        << QByteArray("BEGIN:VCARD\rVERSION:3.0\rFN:A\rNOTE:" + QByteArray(70, 'n') + "\r " + QByteArray(10, 'n')
                      + "\rEND:VCARD\r");
    const QByteArray head21 = "BEGIN:VCARD\nVERSION:2.1\nTEL;WORK:1\n";
    // é is C3 A9 in UTF-8. The line feed is encoded as =0D=0A even though the card's lines end
    // with LF, and it is read back as a plain line feed.
    QTest::newRow("2.1, LF: line break through quoted-printable, charset for UTF-8")
        << head21 + "NOTE:old\nEND:VCARD\n" << AbstractContact::NoteProperty << QVariant(QString::fromUtf8("é\nb"))
        << head21 + "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9=0D=0Ab\nEND:VCARD\n";
    // The new value is ASCII and needs neither encoding nor charset, so the bare QUOTED-PRINTABLE
    // and the lower-case charset go; kept, the charset would describe a value no longer there. X-A
    // must be skipped as one quoted parameter, since it contains both ';' and ':'.
    QTest::newRow("2.1: the encoding and charset the old value needed dropped, quoted parameters kept")
        << head21 + "NOTE;QUOTED-PRINTABLE;X-A=\"b;c:d\";charset=ISO-8859-1;HOME:ol=E9\nEND:VCARD\n" << AbstractContact::NoteProperty
        << QVariant(QStringLiteral("new")) << head21 + "NOTE;X-A=\"b;c:d\";HOME:new\nEND:VCARD\n";
}

void VCardWriterTest::editKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, after);

    const QByteArray edited = VCardContactMapping::withProperty(before, key, value);
    QCOMPARE(edited, after);
    QStringList problems;
    QCOMPARE(VCardParser::parse(edited, &problems).size(), 1);
    QCOMPARE(problems, QStringList());
    const QVariant read = VCardContactMapping::contactProperties(VCardParser::parse(edited).first()).value(key);
    // The other lists are left to the comparison of the card text. A list of addresses can be read
    // back in another order, with the preferred one first, as createdCardReadsBack() shows.
    if (value.userType() != QMetaType::QStringList || key == AbstractContact::GroupsProperty) {
        // After a removal the key must be missing from the map, which value() reports as an
        // invalid QVariant.
        QCOMPARE(read, value.isNull() ? QVariant() : value);
    }
}

void VCardWriterTest::refusesWhatItCannotWrite()
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\n";
    // This key can be read from a card but is not writable, while the next one is unknown
    // altogether; both give an empty result.
    QCOMPARE(VCardContactMapping::withProperty(card, AbstractContact::VCardProperty, QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardContactMapping::withProperty(card, QStringLiteral("no-such-key"), QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardContactMapping::withProperty(card, AbstractContact::PictureProperty, QStringLiteral("not an image")),
             QByteArray());
    // No reader would decode it: stored, it would stay a picture of no one.
    const QImage tooLarge(8000, 6000, QImage::Format_Mono);
    // 8000 x 6000 is 48000000 pixels, above the 40000000 named in the message. At one bit a pixel
    // the image takes about 6 MB.
    const QString tooLargeProblem = QStringLiteral("the value of \"picture\" is a picture of more than 40000000 pixels");
    QString problem;
    QCOMPARE(VCardContactMapping::withProperty(card, AbstractContact::PictureProperty, tooLarge, &problem), QByteArray());
    QCOMPARE(problem, tooLargeProblem);
    // One unwritable property refuses the whole new card; the valid name does not lead to a card
    // without the picture.
    QCOMPARE(VCardContactMapping::createCard({{AbstractContact::NameProperty, QStringLiteral("A")}, {AbstractContact::PictureProperty, tooLarge}},
                                             QStringLiteral("uid"), &problem),
             QByteArray());
    QCOMPARE(problem, tooLargeProblem);
    // Text without a BEGIN line, and below it a card without its END line, are refused instead of
    // being completed.
    QCOMPARE(VCardContactMapping::withProperty("FN:A\r\n", AbstractContact::NameProperty, QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardContactMapping::withProperty("BEGIN:VCARD\r\nFN:A\r\n", AbstractContact::NameProperty, QStringLiteral("x")),
             QByteArray());
}

void VCardWriterTest::writesAnyPropertyByItsRule_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("name");
    // Shape and kind travel as int, a type the data table already knows, and are cast back to the
    // enums in the test.
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("line"); // as written; empty when refused

    using Shape = VCardWriter::Shape;
    using Kind = VCardWriter::Kind;
    const QString jpeg = QStringLiteral("data:image/jpeg;base64,/9j/4AAQ");
    QTest::newRow("URI unescaped") << QByteArray("3.0") << QByteArray("URL") << int(Shape::Single) << int(Kind::Uri)
                                   << QVariant(QStringLiteral("http://x.org/a,b;c")) << QByteArray("URL:http://x.org/a,b;c");
    // TYPE comes from the media type, image/jpeg giving JPEG, and the base64 data moves over
    // unchanged. The next two rows write the same value for the other versions: ENCODING=BASE64 in
    // 2.1 and the data URI itself in 4.0.
    QTest::newRow("3.0 inline media of its own type") << QByteArray("3.0") << QByteArray("LOGO") << int(Shape::Single)
                                                      << int(Kind::Media) << QVariant(jpeg)
                                                      << QByteArray("LOGO;ENCODING=b;TYPE=JPEG:/9j/4AAQ");
    QTest::newRow("2.1 inline media") << QByteArray("2.1") << QByteArray("LOGO") << int(Shape::Single) << int(Kind::Media)
                                      << QVariant(jpeg) << QByteArray("LOGO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ");
    QTest::newRow("4.0 inline media as a data URI") << QByteArray("4.0") << QByteArray("LOGO") << int(Shape::Single)
                                                    << int(Kind::Media) << QVariant(jpeg) << "LOGO:" + jpeg.toLatin1();
    // The ':' in "p:ng" would end the parameters early and turn the rest into value, so TYPE is
    // omitted while the data is still written.
    QTest::newRow("media type unfit for TYPE left out")
        << QByteArray("3.0") << QByteArray("LOGO") << int(Shape::Single) << int(Kind::Media)
        << QVariant(QStringLiteral("data:image/p:ng;base64,AAAA")) << QByteArray("LOGO;ENCODING=b:AAAA");
    QTest::newRow("2.1 media by URL") << QByteArray("2.1") << QByteArray("SOUND") << int(Shape::Single)
                                      << int(Kind::Media) << QVariant(QStringLiteral("http://x.org/s.wav"))
                                      << QByteArray("SOUND;VALUE=URL:http://x.org/s.wav");
    QTest::newRow("joined texts of an extension") << QByteArray("4.0") << QByteArray("X-PETS") << int(Shape::Joined)
                                                  << int(Kind::Text) << QVariant(QStringList{"cat", "dog, big"})
                                                  << QByteArray("X-PETS:cat,dog\\, big");
    QTest::newRow("a date that is none refused") << QByteArray("4.0") << QByteArray("ANNIVERSARY") << int(Shape::Single)
                                                 << int(Kind::Date) << QVariant(QStringLiteral("2001-02-29"))
                                                 << QByteArray();
}

// Calls VCardWriter directly with a rule of its own, so properties that have no contact key can be
// tested as well.
void VCardWriterTest::writesAnyPropertyByItsRule()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, name);
    QFETCH(int, shape);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, line);

    const VCardWriter::Rule rule{name, VCardWriter::Shape(shape), VCardWriter::Kind(kind)};
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:" + version + "\r\nFN:A\r\nEND:VCARD\r\n";
    const QByteArray edited = VCardWriter::withProperty(card, rule, value);
    // A new card is a 4.0 card whatever version the row names, which is why its text is compared
    // below for the 4.0 rows alone.
    const QByteArray created = VCardWriter::createCard(QStringLiteral("u"), {{rule, value}});
    if (line.isEmpty()) {
        QCOMPARE(edited, QByteArray());
        QCOMPARE(created, QByteArray());
        return;
    }
    QCOMPARE(edited, "BEGIN:VCARD\r\nVERSION:" + version + "\r\nFN:A\r\n" + line + "\r\nEND:VCARD\r\n");
    if (version == "4.0") {
        // The UID follows the version, and an empty FN stands in for the name that was not given,
        // since version 4.0 requires that property.
        QCOMPARE(created, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:u\r\nFN:\r\n" + line + "\r\nEND:VCARD\r\n");
    }
    QStringList problems;
    QCOMPARE(VCardParser::parse(edited, &problems).size(), 1);
    QCOMPARE(problems, QStringList());
}

void VCardWriterTest::writesTheUidAfterTheVersion_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QByteArray>("expected"); // empty when refused

    const QString uid = QStringLiteral("urn:sha1:ab-2");
    QTest::newRow("CRLF") << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\n") << uid
                          << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:sha1:ab-2\r\nFN:Ann\r\nEND:VCARD\r\n");
    QTest::newRow("LF, 2.1") << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:Ann\nEND:VCARD\n") << uid
                             << QByteArray("BEGIN:VCARD\nVERSION:2.1\nUID:urn:sha1:ab-2\nN:Ann\nEND:VCARD\n");
    QTest::newRow("CR") << QByteArray("BEGIN:VCARD\rVERSION:4.0\rFN:Ann\rEND:VCARD\r") << uid
                        << QByteArray("BEGIN:VCARD\rVERSION:4.0\rUID:urn:sha1:ab-2\rFN:Ann\rEND:VCARD\r");
    // With no VERSION line to follow, the UID goes right after BEGIN.
    QTest::newRow("no version") << QByteArray("BEGIN:VCARD\r\nFN:Ann\r\nEND:VCARD\r\n") << uid
                                << QByteArray("BEGIN:VCARD\r\nUID:urn:sha1:ab-2\r\nFN:Ann\r\nEND:VCARD\r\n");
    // An existing UID line is filled where it stands, here after FN, so the card does not end up
    // with two.
    QTest::newRow("an empty UID replaced in place")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nUID:\r\nEND:VCARD\r\n") << uid
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nUID:urn:sha1:ab-2\r\nEND:VCARD\r\n");
    // "UID:" and the escaped "a\\,b\\;" take 4 + 6 octets, so 65 letters fit before the fold at 75
    // and 5 follow it. The two added backslashes count towards the length.
    QTest::newRow("3.0 text escaped, folded")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n") << QStringLiteral("a,b;") + QString(70, QLatin1Char('u'))
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\\,b\\;" + QByteArray(65, 'u') + "\r\n " + QByteArray(5, 'u')
                      + "\r\nEND:VCARD\r\n");
    // In a 4.0 card the comma of a URI stays bare, whereas the 3.0 row above escapes it as text.
    QTest::newRow("4.0 URI as it is") << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nEND:VCARD\r\n") << QStringLiteral("urn:a,b")
                                      << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:a,b\r\nEND:VCARD\r\n");
    // Written as it is, this UID would add an FN line of its own to the card.
    QTest::newRow("a line break refused") << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nEND:VCARD\r\n")
                                          << QStringLiteral("urn:a\nFN:Evil") << QByteArray();
    QTest::newRow("no card") << QByteArray("BEGIN:VCARD") << uid << QByteArray();
}

void VCardWriterTest::writesTheUidAfterTheVersion()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, uid);
    QFETCH(QByteArray, expected);
    const QByteArray written = VCardWriter::withUid(card, uid);
    QCOMPARE(written, expected);
    if (!expected.isEmpty()) {
        // The UID must come back unfolded and unescaped, equal to the one passed in and not to its
        // written form.
        QCOMPARE(VCardParser::parse(written).value(0).uid(), uid);
    }
}

// Runs under QCoreApplication without a window system, which is enough because QImage, unlike
// QPixmap, needs no GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(VCardWriterTest)

#include "tst_vcardwriter.moc"
