#include "phonenormalizer.h"

#include <QTest>

using namespace Orvel;

class PhoneNormalizerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numbersSurelyUnreadableAreNotParsed_data();
    void numbersSurelyUnreadableAreNotParsed();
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
    QTest::newRow("full-width plus, unknown region") << QString::fromUtf8("\uff0b49 30 1234567") << unknown << true << QStringLiteral("+49301234567");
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
    QCOMPARE(normalizer.mayRead(number), mayRead);
    const PhoneNormalizer::Number normalized = normalizer.normalize(number);
    QCOMPARE(normalized.e164, e164);
    QCOMPARE(normalized.tail, PhoneNormalizer::tailOf(number));
}

QTEST_GUILESS_MAIN(PhoneNormalizerTest)
#include "tst_phonenormalizer.moc"
