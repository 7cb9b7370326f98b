// SPDX-License-Identifier: LGPL-2.1-or-later
#include "phonenormalizer.h"

#include <QTest>

using namespace Orvel;

// Checks the shortcuts of a phone number normalizer against the slower work they stand in for.
// mayRead() has to say no only where normalize() finds no E.164 form, tailKeyOf() has to match
// exactly when tailOf() does, and surelySame() may say yes only where sameNumber() agrees on the
// parsed numbers. Each test takes its cases from the _data() method of the same name. A "no" from
// surelySame() decides nothing, so those cases are not compared further.
class PhoneNormalizerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbersSurelyUnreadableAreNotParsed_data();
    void numbersSurelyUnreadableAreNotParsed();
    void tailsAsNumbersAreEqualForEqualTails_data();
    void tailsAsNumbersAreEqualForEqualTails();
    void numbersSurelySameAreSameWhenParsed_data();
    void numbersSurelySameAreSameWhenParsed();
};

void PhoneNormalizerTest::numbersSurelyUnreadableAreNotParsed_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("mayRead");
    QTest::addColumn<QString>("e164");
    const QString unknown = QStringLiteral("ZZ");
    QTest::newRow("national, unknown region") << QStringLiteral("(555) 200-1234") << unknown << false << QString();
    QTest::newRow("international prefix, unknown region") << QStringLiteral("00 1 555 200 1234") << unknown << false << QString();
    QTest::newRow("region of no country") << QStringLiteral("555 200 1234") << QStringLiteral("419") << false << QString();
    QTest::newRow("country code, unknown region") << QStringLiteral("+1 555 200 1234") << unknown << true << QStringLiteral("+15552001234");
    // A full-width plus has to count as a plus, or the quick check would turn away a number that
    // can be parsed.
    QTest::newRow("full-width plus, unknown region") << QString::fromUtf8("\uff0b49 30 1234567") << unknown << true << QStringLiteral("+49301234567");
    // The text does not begin with a plus, yet it names a country code: the context +1-555 goes
    // before 200-1234 and gives +15552001234.
    QTest::newRow("country code in a tel URI") << QStringLiteral("tel:200-1234;phone-context=+1-555") << unknown << true
                                               << QStringLiteral("+15552001234");
    QTest::newRow("national, known region") << QStringLiteral("(555) 200-1234") << QStringLiteral("US") << true << QStringLiteral("+15552001234");
}

void PhoneNormalizerTest::numbersSurelyUnreadableAreNotParsed()
{
    QFETCH(QString, number);
    QFETCH(QString, region);
    QFETCH(bool, mayRead);
    QFETCH(QString, e164);
    const PhoneNormalizer normalizer(region);
    // A wrong "no" here would lose a number, which is why each row with an E.164 form expects
    // true.
    QCOMPARE(normalizer.mayRead(number), mayRead);
    const PhoneNormalizer::Number normalized = normalizer.normalize(number);
    QCOMPARE(normalized.e164, e164);
    // The tail is taken from the text as given, so a number without an E.164 form has one too.
    QCOMPARE(normalized.tail, PhoneNormalizer::tailOf(number));
}

void PhoneNormalizerTest::tailsAsNumbersAreEqualForEqualTails_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Both tails are 2001234: separators are skipped and digits before the last seven do not
    // count.
    QTest::newRow("last seven digits") << QStringLiteral("+1 555 200-1234") << QStringLiteral("(555) 200.1234");
    QTest::newRow("other digit") << QStringLiteral("200-1234") << QStringLiteral("200-1235");
    // As plain integers both would be 123, so the key has to carry the leading zero in some way.
    QTest::newRow("leading zeros count") << QStringLiteral("0123") << QStringLiteral("123");
    // Both tails are seven zeros. The keys have to be equal and still differ from 0, which stands
    // for no digits.
    QTest::newRow("zeros of the tail") << QStringLiteral("1 000 0000") << QStringLiteral("2 000 0000");
    QTest::newRow("fewer digits than a tail") << QStringLiteral("ext. 42") << QStringLiteral("42");
    QTest::newRow("digits of other scripts") << QString::fromUtf8("\u0662\u0660\u0660 1234") << QStringLiteral("2001234");
    QTest::newRow("no digits against zero") << QStringLiteral("none") << QStringLiteral("0");
    QTest::newRow("no digits") << QStringLiteral("none") << QStringLiteral("-");
}

void PhoneNormalizerTest::tailsAsNumbersAreEqualForEqualTails()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString tail = PhoneNormalizer::tailOf(first);
    // The expected answer comes from comparing the tails as text, so the rows need no column for
    // it.
    QCOMPARE(PhoneNormalizer::tailKeyOf(first) == PhoneNormalizer::tailKeyOf(second), tail == PhoneNormalizer::tailOf(second));
    // 0 is reserved for numbers without digits; a tail of "0" needs another key.
    QCOMPARE(PhoneNormalizer::tailKeyOf(first) == 0, tail.isEmpty());
}

void PhoneNormalizerTest::numbersSurelySameAreSameWhenParsed_data()
{
    QTest::addColumn<QString>("international");
    QTest::addColumn<QString>("national");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("surelySame");
    const QString us = QStringLiteral("US");
    QTest::newRow("national digits after the country code") << QStringLiteral("+15552001234") << QStringLiteral("5552001234") << us << true;
    QTest::newRow("other digits") << QStringLiteral("+15552001234") << QStringLiteral("5552001235") << us << false;
    // False means undecided, not different: the shortcut only accepts national digits that follow
    // the country code exactly.
    QTest::newRow("trunk prefix") << QStringLiteral("+15552001234") << QStringLiteral("15552001234") << us << false;
    QTest::newRow("other country code") << QStringLiteral("+445552001234") << QStringLiteral("5552001234") << us << false;
    // After +1 the digits do match, but a US number starting with 011 is dialled abroad, so equal
    // digits are no proof here.
    QTest::newRow("international prefix") << QStringLiteral("+1011445552001") << QStringLiteral("011445552001") << us << false;
    QTest::newRow("not the main region of its code") << QStringLiteral("+14165550123") << QStringLiteral("4165550123") << QStringLiteral("CA") << false;
    // Without +49 the number is 301234567, which lacks the leading 0 of the national form; the
    // next row leaves that 0 out and matches.
    QTest::newRow("trunk prefix of a 0 region") << QStringLiteral("+49301234567") << QStringLiteral("0301234567") << QStringLiteral("DE") << false;
    QTest::newRow("without trunk prefix") << QStringLiteral("+49301234567") << QStringLiteral("301234567") << QStringLiteral("DE") << true;
    QTest::newRow("unknown region") << QStringLiteral("+15552001234") << QStringLiteral("5552001234") << QStringLiteral("ZZ") << false;
}

void PhoneNormalizerTest::numbersSurelySameAreSameWhenParsed()
{
    QFETCH(QString, international);
    QFETCH(QString, national);
    QFETCH(QString, region);
    QFETCH(bool, surelySame);
    const PhoneNormalizer normalizer(region);
    QCOMPARE(normalizer.surelySame(international, national), surelySame);
    // The arguments have fixed roles, the international form first; swapped, the answer has to be
    // no.
    QVERIFY(!normalizer.surelySame(national, international));
    // Only a "yes" is a promise, so only then do both numbers have to be the same when parsed.
    if (surelySame) {
        QVERIFY(PhoneNormalizer::sameNumber(normalizer.normalize(international), normalizer.normalize(national)));
    }
}

QTEST_GUILESS_MAIN(PhoneNormalizerTest)
#include "tst_phonenormalizer.moc"
