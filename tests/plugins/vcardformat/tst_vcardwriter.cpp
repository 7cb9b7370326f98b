#include <vcardparser.h>
#include <vcardwriter.h>

#include <abstractcontact.h>

#include <QImage>
#include <QTest>
#include <QUrl>

using Orvel::AbstractContact;

/** New cards read back as written; edits change one property and keep every other line byte for byte. */
class VCardWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createdCardReadsBack();
    void createdCardIsFoldedCrlf();
    void editKeepsOtherLines_data();
    void editKeepsOtherLines();
    void refusesWhatItCannotWrite();
};

void VCardWriterTest::createdCardReadsBack()
{
    QImage image(5, 7, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QVariantMap properties;
    properties.insert(AbstractContact::NameProperty, QStringLiteral("Zoë O'Neill, Jr.; \"the\" \\ second"));
    properties.insert(AbstractContact::EmailProperty, QStringLiteral("b@x.org"));
    properties.insert(AbstractContact::AllEmailsProperty, QStringList{"a@x.org", "b@x.org"});
    properties.insert(AbstractContact::AllPhoneNumbersProperty, QStringList{"+1 555 0100"});
    properties.insert(AbstractContact::GroupsProperty, QStringList{"Friends", "Chess, club"});
    properties.insert(AbstractContact::PictureProperty, image);
    properties.insert(VCard::NoteProperty, QStringLiteral("line one\nline two"));

    const QByteArray text = VCardWriter::createCard(properties, QStringLiteral("uid-1"));
    QStringList problems;
    const QVector<VCard> cards = VCardParser::parse(text, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().version(), QStringLiteral("4.0"));
    QCOMPARE(cards.first().uid(), QStringLiteral("uid-1"));

    QVariantMap read = cards.first().contactProperties();
    QCOMPARE(read.take(AbstractContact::PictureProperty).value<QImage>().convertToFormat(QImage::Format_ARGB32), image);
    QCOMPARE(read.take(AbstractContact::VCardProperty).toString().toUtf8(), text);
    QCOMPARE(read.take(VCard::UidProperty).toString(), QStringLiteral("uid-1"));
    QVariantMap expected = properties;
    expected.remove(AbstractContact::PictureProperty);
    expected.insert(AbstractContact::AllEmailsProperty, QStringList{"b@x.org", "a@x.org"});
    expected.insert(AbstractContact::PhoneNumberProperty, QStringLiteral("+1 555 0100"));
    QCOMPARE(read, expected);
}

void VCardWriterTest::createdCardIsFoldedCrlf()
{
    QVariantMap properties;
    properties.insert(AbstractContact::NameProperty, QString(100, QChar(0x00e9))); // two octets each
    const QByteArray text = VCardWriter::createCard(properties, QStringLiteral("u"));
    QVERIFY(!text.contains("\r\n\r\n"));
    const QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.last(), QByteArray());
    for (int i = 0; i + 1 < lines.size(); ++i) {
        QVERIFY2(lines.at(i).endsWith('\r'), lines.at(i).constData());
        QVERIFY2(lines.at(i).size() - 1 <= 75, lines.at(i).constData());
        QVERIFY(QString::fromUtf8(lines.at(i)).toUtf8() == lines.at(i)); // no character cut in two
    }
    QCOMPARE(VCardParser::parse(text).first().contactProperties().value(AbstractContact::NameProperty).toString(),
             QString(100, QChar(0x00e9)));
}

void VCardWriterTest::editKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nX-ODD;x-Keep=\"a;b\":\\,kept as is \r\n";
    const QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:\r\n /9j/4AAQ\r\n";
    const QByteArray tail = "NOTE:folded\r\n  note\r\nEND:VCARD\r\n";

    QTest::newRow("name replaced, parameters and group kept")
        << head + "item1.FN;LANGUAGE=de:Alt\r\n" + photo + tail << AbstractContact::NameProperty
        << QVariant(QStringLiteral("Neu, Name")) << head + "item1.FN;LANGUAGE=de:Neu\\, Name\r\n" + photo + tail;
    QTest::newRow("name added before END") << head + tail << AbstractContact::NameProperty
        << QVariant(QStringLiteral("New")) << head + "NOTE:folded\r\n  note\r\nFN:New\r\nEND:VCARD\r\n";
    QTest::newRow("note removed with its folded line") << head + photo + tail << VCard::NoteProperty << QVariant()
                                                       << head + photo + "END:VCARD\r\n";
    QTest::newRow("preferred e-mail replaced, the other kept")
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL;TYPE=pref:b@x.org\r\n" + tail << AbstractContact::EmailProperty
        << QVariant(QStringLiteral("c@x.org"))
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL;TYPE=pref:c@x.org\r\n" + tail;
    QTest::newRow("e-mail list: kept lines stay, new ones follow")
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL:b@x.org\r\n" + tail << AbstractContact::AllEmailsProperty
        << QVariant(QStringList{"a@x.org", "d@x.org"})
        << head + "EMAIL;TYPE=work:a@x.org\r\nEMAIL:d@x.org\r\n" + tail;
    QTest::newRow("groups joined into one line")
        << head + "CATEGORIES:a\r\n" + tail + "" << AbstractContact::GroupsProperty
        << QVariant(QStringList{"x", "y, z"}) << head + "CATEGORIES:x,y\\, z\r\n" + tail;
    QTest::newRow("picture URL replaces photo, own parameters dropped") << head + photo + tail
        << AbstractContact::PictureProperty << QVariant(QUrl(QStringLiteral("http://example.org/p.png")))
        << head + "PHOTO;VALUE=uri:http://example.org/p.png\r\n" + tail;
    const QByteArray head21 = "BEGIN:VCARD\nVERSION:2.1\nTEL;WORK:1\n";
    QTest::newRow("2.1, LF: line break through quoted-printable, charset for UTF-8")
        << head21 + "NOTE:old\nEND:VCARD\n" << VCard::NoteProperty << QVariant(QString::fromUtf8("é\nb"))
        << head21 + "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9=0D=0Ab\nEND:VCARD\n";
}

void VCardWriterTest::editKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, after);

    const QByteArray edited = VCardWriter::withProperty(before, key, value);
    QCOMPARE(edited, after);
    QStringList problems;
    QCOMPARE(VCardParser::parse(edited, &problems).size(), 1);
    QCOMPARE(problems, QStringList());
    const QVariant read = VCardParser::parse(edited).first().contactProperties().value(key);
    if (value.userType() != QMetaType::QStringList || key == AbstractContact::GroupsProperty) {
        QCOMPARE(read, value.isNull() ? QVariant() : value);
    }
}

void VCardWriterTest::refusesWhatItCannotWrite()
{
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:A\r\nEND:VCARD\r\n";
    QCOMPARE(VCardWriter::withProperty(card, AbstractContact::VCardProperty, QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardWriter::withProperty(card, QStringLiteral("no-such-key"), QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardWriter::withProperty(card, AbstractContact::PictureProperty, QStringLiteral("not an image")),
             QByteArray());
    QCOMPARE(VCardWriter::withProperty("FN:A\r\n", AbstractContact::NameProperty, QStringLiteral("x")), QByteArray());
    QCOMPARE(VCardWriter::withProperty("BEGIN:VCARD\r\nFN:A\r\n", AbstractContact::NameProperty, QStringLiteral("x")),
             QByteArray());
}

QTEST_GUILESS_MAIN(VCardWriterTest)

#include "tst_vcardwriter.moc"
