// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vcardcontactmapping.h>
#include <vcardparser.h>

#include <LumoPeopleBackend/abstractcontact.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using Orvel::AbstractContact;

/** Files exported by other address-book programs read with their names, addresses, numbers, groups and photos. */
class VCardRealWorldTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot first and then runs readsEveryCard() once for each row it adds; the
    // two are tied together only by the _data suffix, so rename them together.
    void readsEveryCard_data();
    void readsEveryCard();
    void everyFileIsCovered();

private:
    // The macro must expand to a string literal, because QStringLiteral builds the string at
    // compile time.
    static QString samplesDir()
    {
        return QStringLiteral(LUMO_VCARD_SAMPLES_DIR);
    }
    // The empty check has to stay: QDir treats an empty path as the current directory, which
    // exists, so an unset folder would otherwise count as present.
    static bool hasSamples()
    {
        return !samplesDir().isEmpty() && QDir(samplesDir()).exists();
    }
};

// What one card must yield. Rows fill it by position, so a field added in the middle shifts the
// values of every row below.
struct Expected {
    QString name;
    // The preferred address; in each row that has addresses it is also the first entry of emails.
    QString email;
    QStringList emails;
    QStringList phones;
    QStringList groups;
    // Tells only whether a decodable image must come out; its pixels are not compared with a
    // reference.
    bool picture;
    // Messages for the whole file, not just the chosen card, so rows that share a file need the
    // same list.
    QStringList problems;
};
// Lets QVariant-based test columns carry the struct; without it addColumn<Expected>() does not
// compile.
Q_DECLARE_METATYPE(Expected)

void VCardRealWorldTest::readsEveryCard_data()
{
    // Each row streams its values in this column order and with these exact types. "card" is a
    // zero-based index, "cards" the total the file must hold.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("cards");
    QTest::addColumn<Expected>("expected");

    const QString doe = QStringLiteral("Mr. John Richter, James Doe Sr.");
    // Its photo is 2233 Base64 characters: one is missing or extra, and the JPEG decodes to garbage.
    QTest::newRow("2.1 phone export, broken photo") << "John_Doe_BLACK_BERRY.vcf" << 0 << 1
        << Expected{"John Doe", {}, {}, {"+96123456789"}, {}, false, {"card 1: PHOTO holds invalid Base64 data"}};
    QTest::newRow("3.0 quoted parameters and escaped comma") << "John_Doe_EVOLUTION.vcf" << 0 << 1
        << Expected{doe, "john.doe@ibm.com", {"john.doe@ibm.com"}, {"905-666-1234", "905-555-1234"}, {"VIP"}, false, {}};
    QTest::newRow("3.0 web mail export with groups of properties") << "John_Doe_GMAIL.vcf" << 0 << 1
        << Expected{doe, "john.doe@ibm.com", {"john.doe@ibm.com"}, {"905-555-1234", "905-666-1234"}, {}, false, {}};
    QTest::newRow("3.0 lower-case type=pref, ENCODING=b photo") << "John_Doe_LOTUS_NOTES.vcf" << 0 << 1
        << Expected{"Mr. Doe John I Johny", "john.doe@ibm.com", {"john.doe@ibm.com", "billy_bob@gmail.com"},
                    {"+1 (212) 204-34456", "00-1-212-555-7777"}, {}, true, {}};
    QTest::newRow("2.1 quoted-printable soft breaks, folded Base64 photo") << "John_Doe_MS_OUTLOOK.vcf" << 0 << 1
        << Expected{"Mr. John Richter James Doe Sr.", "john.doe@ibm.cm", {"john.doe@ibm.cm"},
                    {"(905) 555-1234", "(905) 666-1234"}, {}, true, {}};
    const char *const listNames[] = {"Arnold Smith", "Chris Beatle", "Doug White"};
    const char *const listEmails[] = {"asmithk@gmail.com", "chrisy55d@yahoo.com", "dwhite@gmail.com"};
    // Each pass parses the whole file again and checks another card: i = 1 gives the row "card 2",
    // index 1 of 3.
    for (int i = 0; i < 3; ++i) {
        QTest::addRow("several cards in one file, card %d", i + 1) << "gmail-list.vcf" << i << 3
            << Expected{listNames[i], listEmails[i], {listEmails[i]}, {}, {}, false, {}};
    }
    QTest::newRow("2.1 empty Base64 key, 8-bit quoted-printable") << "outlook-2003.vcf" << 0 << 1
        << Expected{"John Doe III", "jdoe@hotmail.com", {"jdoe@hotmail.com"},
                    {"BusinessPhone", "HomePhone", "MobilePhone", "BusinessFaxPhone"}, {}, false, {}};
    QTest::newRow("mixed-case BEGIN:vCard, TYPE list with PREF") << "rfc2426-example.vcf" << 0 << 2
        << Expected{"Frank Dawson", "Frank_Dawson@Lotus.com", {"Frank_Dawson@Lotus.com", "fdawson@earthlink.net"},
                    {"+1-919-676-9515", "+1-919-676-9564"}, {}, false, {}};
    QTest::newRow("second card of the same file") << "rfc2426-example.vcf" << 1 << 2
        << Expected{"Tim Howes", "howes@netscape.com", {"howes@netscape.com"},
                    {"+1-415-937-3419", "+1-415-528-4164"}, {}, false, {}};
    // The exporter escaped the commas of CATEGORIES, so by the grammar it names one group.
    QTest::newRow("3.0 CHARSET on every text, escaped commas") << "thunderbird-MoreFunctionsForAddressBook-extension.vcf"
        << 0 << 1
        << Expected{"John Doe", "doe.john@hotmail.com",
                    {"doe.john@hotmail.com", "additional-email@company.com", "additional-email1@company.com",
                     "additional-email2@company.com", "additional-email3@company.com"},
                    {"555-555-1111", "555-555-2222", "555-555-5555", "555-555-3333", "555-555-4444"},
                    {"category1, category2, category3"}, true, {}};
}

void VCardRealWorldTest::readsEveryCard()
{
    QFETCH(QString, file);
    QFETCH(int, card);
    QFETCH(int, cards);
    QFETCH(Expected, expected);
    // QSKIP leaves the function, so without the folder each row is reported as skipped instead of
    // failing at open().
    if (!hasSamples()) {
        QSKIP(qPrintable(QStringLiteral("no real-world vCard folder at \"%1\" (set LUMO_VCARD_SAMPLES_DIR)").arg(samplesDir())));
    }
    QFile input(QDir(samplesDir()).filePath(file));
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.fileName()));
    const QByteArray data = input.readAll();

    QStringList problems;
    const QVector<VCard> parsed = VCardParser::parse(data, &problems);
    QCOMPARE(problems, expected.problems);
    // Guards the at(card) below: a failed QCOMPARE returns at once, so a short result never leads
    // to an index out of range.
    QCOMPARE(parsed.size(), cards);

    const VCard &vcard = parsed.at(card);
    // The stored text must be an unchanged run of bytes from the input, not a card written out
    // anew. The next check ignores case because one sample starts with "BEGIN:vCard".
    QVERIFY(data.contains(vcard.text()));
    QVERIFY(vcard.text().toUpper().startsWith("BEGIN:VCARD"));
    const QVariantMap properties = VCardContactMapping::contactProperties(vcard);
    QCOMPARE(properties.value(AbstractContact::NameProperty).toString(), expected.name);
    QCOMPARE(properties.value(AbstractContact::EmailProperty).toString(), expected.email);
    QCOMPARE(properties.value(AbstractContact::AllEmailsProperty).toStringList(), expected.emails);
    QCOMPARE(properties.value(AbstractContact::AllPhoneNumbersProperty).toStringList(), expected.phones);
    QCOMPARE(properties.value(AbstractContact::GroupsProperty).toStringList(), expected.groups);
    // A key missing from the map gives an invalid QVariant, which is how a card without a usable
    // photo is recognised.
    const QVariant picture = properties.value(AbstractContact::PictureProperty);
    QCOMPARE(picture.isValid(), expected.picture);
    if (expected.picture) {
        QCOMPARE(picture.userType(), int(QMetaType::QImage));
        QVERIFY(!picture.value<QImage>().isNull());
    }
    QCOMPARE(properties.value(AbstractContact::VCardProperty).toString().toUtf8(), vcard.text());

    // The data source keeps only the card's text and reads each property from it when asked.
    QStringList textProblems;
    // value() returns an empty default when the list is too short, so a missing card fails the
    // comparison instead of asserting.
    QCOMPARE(VCardParser::cardTexts(data, &textProblems).value(card), vcard.text());
    QCOMPARE(textProblems, problems);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        const QVariant value = VCardContactMapping::contactProperty(vcard.text(), it.key());
        // Both sides are unpacked so that QImage's own operator compares the image contents.
        if (it.value().userType() == QMetaType::QImage) {
            QCOMPARE(value.value<QImage>(), it.value().value<QImage>());
        } else {
            QCOMPARE(value, it.value());
        }
    }
}

void VCardRealWorldTest::everyFileIsCovered()
{
    if (!hasSamples()) {
        QSKIP("no real-world vCard folder");
    }
    // A file added to the folder must get its own row above.
    const QStringList files = QDir(samplesDir()).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
    // The lists must match exactly, so a removed file fails as well as an added one. Sorting is
    // case-sensitive, which puts "John_..." before "gmail-...".
    QCOMPARE(files,
             QStringList({"John_Doe_BLACK_BERRY.vcf", "John_Doe_EVOLUTION.vcf", "John_Doe_GMAIL.vcf",
                          "John_Doe_LOTUS_NOTES.vcf", "John_Doe_MS_OUTLOOK.vcf", "gmail-list.vcf",
                          "outlook-2003.vcf", "rfc2426-example.vcf",
                          "thunderbird-MoreFunctionsForAddressBook-extension.vcf"}));
}

// Runs with a QCoreApplication and needs no display; QImage works without a GUI application.
QTEST_GUILESS_MAIN(VCardRealWorldTest)

#include "tst_vcardrealworld.moc"
