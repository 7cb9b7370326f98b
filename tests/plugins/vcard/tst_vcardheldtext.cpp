// SPDX-License-Identifier: LGPL-2.1-or-later
#include "vcardcontactmapping.h"
#include "vcardheldtext.h"

#include <LumoPeopleBackend/abstractcontact.h>

#include <QTest>

// Which photo a card leaves out, and that what it holds answers as the whole card does.
class VCardHeldTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void heldTextsAnswerAsTheWholeCard_data();
    void heldTextsAnswerAsTheWholeCard();
    void aChangedPhotoIsAnotherCard();
};

namespace
{
// Properties stand on both sides of the inserted line: name, e-mail and UID before it, phone and
// categories after it. Cutting too much on either side would show up in the property comparison.
const QByteArray Head = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a\r\nFN:Ann\r\nEMAIL:ann@example.org\r\n";
const QByteArray Tail = "TEL:+41 44 555 01 01\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n";

/** A folded vCard line of @p name and parameters, with @p size bytes of base64 value made from @p seed. */
QByteArray photoLine(const QByteArray &nameAndParameters, int size, char seed = 'A')
{
    // The value repeats 26 characters counted up from the seed, so 'A' gives A to Z and 'a' gives
    // a to z. Two seeds give values of equal length and different content.
    QByteArray line = nameAndParameters + ':';
    for (int i = 0; i < size; ++i) {
        line += char(seed + i % 26);
    }
    // The step is 76 because an insertion adds three bytes. The first break goes in at 75, its
    // space lands at 77, and the next break at 151 leaves a continuation of 74 bytes. The size is
    // read anew on each pass, as the line grows.
    for (int fold = 75; fold < line.size(); fold += 76) {
        line.insert(fold, "\r\n ");
    }
    return line + "\r\n";
}
}

void VCardHeldTextTest::heldTextsAnswerAsTheWholeCard_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("leftOut");
    QTest::newRow("vCard 3.0 photo") << Head + photoLine("PHOTO;ENCODING=b;TYPE=JPEG", 2000) + Tail << true << true;
    // Neither the group prefix nor the lower case may hide the property.
    QTest::newRow("vCard 4.0 photo of a group")
        << Head + photoLine("item1.photo:data:image/png;base64", 2000) + Tail << true << true;
    QTest::newRow("the first of two photos")
        << Head + photoLine("PHOTO;ENCODING=b", 800) + photoLine("PHOTO;ENCODING=b", 800, 'a') + Tail << true << true;
    // Leaving out depends on size too: 300 bytes stay in the held text, while 800 in the row above
    // do not.
    QTest::newRow("a small photo") << Head + photoLine("PHOTO;ENCODING=b", 300) + Tail << true << false;
    // The photo is the one of the first row; only the missing loneness keeps this card whole.
    QTest::newRow("a card among others") << Head + photoLine("PHOTO;ENCODING=b", 2000) + Tail << false << false;
    QTest::newRow("a quoted-printable photo")
        << Head + photoLine("PHOTO;ENCODING=QUOTED-PRINTABLE", 2000) + Tail << true << false;
    QTest::newRow("a long note") << Head + photoLine("NOTE", 2000) + Tail << true << false;
    // The name has to match in full, as a mere prefix comparison would drop this line.
    QTest::newRow("a property named like a photo") << Head + photoLine("PHOTOGRAPHER", 2000) + Tail << true << false;
}

void VCardHeldTextTest::heldTextsAnswerAsTheWholeCard()
{
    QFETCH(QByteArray, card);
    QFETCH(bool, alone);
    QFETCH(bool, leftOut);
    const VCardHeldText held(card, alone);
    QCOMPARE(held.isWhole(), !leftOut);
    // A shortened text has to save more than 512 bytes; a whole one is the card byte for byte.
    QVERIFY(leftOut ? held.text().size() < card.size() - 512 : held.text() == card);
    // The file may hold more than the card.
    QCOMPARE(held.whole("\xef\xbb\xbf" + card + "\r\n"), card);
    QCOMPARE(held, VCardHeldText(card, alone));

    const QStringList keys{Orvel::AbstractContact::NameProperty, Orvel::AbstractContact::AllEmailsProperty,
                           Orvel::AbstractContact::AllPhoneNumbersProperty, Orvel::AbstractContact::GroupsProperty,
                           Orvel::AbstractContact::UidProperty, Orvel::AbstractContact::NoteProperty};
    // Readers work on the held text directly, so none of these properties may need the photo to be
    // put back first.
    for (const QString &key : keys) {
        QCOMPARE(VCardContactMapping::contactProperty(held.text(), key), VCardContactMapping::contactProperty(card, key));
    }
}

void VCardHeldTextTest::aChangedPhotoIsAnotherCard()
{
    const QByteArray card = Head + photoLine("PHOTO;ENCODING=b", 2000) + Tail;
    const QByteArray changed = Head + photoLine("PHOTO;ENCODING=b", 2000, 'B') + Tail;
    // With equal sizes, length cannot tell the two cards apart.
    QCOMPARE(changed.size(), card.size());
    const VCardHeldText held(card, true);
    // The held texts are equal although the photos differ, so the comparison of the held cards has
    // to take in more than text().
    QCOMPARE(held.text(), VCardHeldText(changed, true).text());
    QVERIFY(held != VCardHeldText(changed, true));
    QVERIFY(held.whole(changed).isEmpty());
    // The changed card comes first and looks the same without its photo. The search has to pass
    // over it and go on to the card whose photo matches too.
    QCOMPARE(held.whole(changed + card), card);
}

QTEST_GUILESS_MAIN(VCardHeldTextTest)
#include "tst_vcardheldtext.moc"
