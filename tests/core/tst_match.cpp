// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/match.h>

#include "testcontact.h"

#include <QAbstractItemModelTester>
#include <QMetaEnum>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

#include <clocale>

using namespace Orvel;

namespace
{
// A contact with the given name; an invalid @p name leaves the name out.
AbstractContact::Ptr contactNamed(const QVariant &name, const QString &email = QString())
{
    // A key that is not inserted is a property the contact lacks. An empty QString still makes a
    // valid QVariant, so an empty name is inserted and stays distinct from no name, which the rule
    // treats differently. An empty address, by contrast, is left out.
    QVariantMap properties;
    if (name.isValid()) {
        properties.insert(AbstractContact::NameProperty, name);
    }
    if (!email.isEmpty()) {
        properties.insert(AbstractContact::EmailProperty, email);
    }
    return AbstractContact::Ptr(new TestContact(properties));
}

// Counts the reads of its name, to show which contacts the rule consults.
class CountingContact : public AbstractContact
{
public:
    // Returns an invalid value for every key, so this contact has no name; the read is counted all
    // the same.
    QVariant customProperty(const QString &key) const override
    {
        if (key == NameProperty) {
            ++nameReads;
        }
        return QVariant();
    }
    // Mutable because customProperty() is const and still has to count.
    mutable int nameReads = 0;
};
}

class MatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rule_data();
    void rule();
    void ruleIgnoresTheSecondContactWhenTheFirstHasNoName();
    void constructionPutsTheRowsInOrder();
    void equalityAndOrder_data();
    void equalityAndOrder();
    void reasonsAreNamedInTheUsersLanguage();
    void matchValueReadsTheComparedProperty();
    void travelsInAVariant();

private:
    // Supplies the indexes that the matches refer to. As a member it outlives each test, so
    // persistent indexes into it stay valid while a test runs.
    QStandardItemModel m_model;
};

void MatchTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // glibc ignores LANGUAGE when the messages locale is "C"; C.UTF-8 comes with libc-bin.
    qputenv("LANGUAGE", "de");
    // Null means that the locale is not installed. Failing here is clearer than finding
    // untranslated texts later in reasonsAreNamedInTheUsersLanguage().
    QVERIFY(std::setlocale(LC_ALL, "C.UTF-8"));
    // Created before the rows, so that it watches their insertion too; with Fatal, a breach of the
    // model rules aborts the run. The test object owns it.
    new QAbstractItemModelTester(&m_model, QAbstractItemModelTester::FailureReportingMode::Fatal, this);
    for (int row = 0; row < 3; ++row) {
        m_model.appendRow(new QStandardItem(QString::number(row)));
    }
}

void MatchTest::rule_data()
{
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<bool>("matches");

    // A default QVariant is invalid, and contactNamed() then leaves the name out.
    const QVariant none;
    QTest::newRow("same name") << QVariant(QStringLiteral("Ann Lee")) << QVariant(QStringLiteral("Ann Lee")) << true;
    QTest::newRow("letter case differs") << QVariant(QStringLiteral("Ann Lee")) << QVariant(QStringLiteral("ann lee")) << false;
    QTest::newRow("trailing blank differs") << QVariant(QStringLiteral("Ann Lee")) << QVariant(QStringLiteral("Ann Lee ")) << false;
    // Two missing names are no match, although two invalid variants would compare equal; the rule
    // has to ask for a name first.
    QTest::newRow("neither has a name") << none << none << false;
    // A null and an empty string are equal, and both are names that are present, so this counts as
    // a match.
    QTest::newRow("both names empty") << QVariant(QString()) << QVariant(QStringLiteral("")) << true;
    QTest::newRow("second has no name") << QVariant(QStringLiteral("Ann")) << none << false;
    QTest::newRow("empty name, second has none") << QVariant(QStringLiteral("")) << none << false;
    QTest::newRow("number equal to its text") << QVariant(1) << QVariant(QStringLiteral("1")) << true;
    // QVariant equality converts the second value to the type of the first.
    QTest::newRow("text with a blank before a number") << QVariant(QStringLiteral(" 1")) << QVariant(1) << false;
    // The text is converted to a number, which ignores the blank and gives 1. In the row above,
    // the number becomes the text "1", which is not " 1". Swapping the contacts can therefore
    // change the answer.
    QTest::newRow("number before a text with a blank") << QVariant(1) << QVariant(QStringLiteral(" 1")) << true;
    // Numbers and truth values compare by value, without conversion.
    QTest::newRow("truth value before another number") << QVariant(true) << QVariant(2) << false;
    QTest::newRow("number before a truth value") << QVariant(1) << QVariant(true) << true;
}

void MatchTest::rule()
{
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(bool, matches);

    // The rule gives a list of reasons, not a yes or no: an empty list means no match, and
    // NameMatch is the only reason expected here.
    const QList<Match::MatchReason> expected = matches ? QList<Match::MatchReason>{Match::NameMatch} : QList<Match::MatchReason>();
    QCOMPARE(Match::matchAt(contactNamed(first), contactNamed(second)), expected);
}

void MatchTest::ruleIgnoresTheSecondContactWhenTheFirstHasNoName()
{
    // The plain pointers remain for reading the counters, while the shared pointers made from them
    // own the objects.
    auto *const first = new CountingContact;
    auto *const second = new CountingContact;
    const AbstractContact::Ptr firstPtr(first);
    const AbstractContact::Ptr secondPtr(second);
    QVERIFY(Match::matchAt(firstPtr, secondPtr).isEmpty());
    QCOMPARE(first->nameReads, 1);
    // Without a name in the first contact the result is settled, so the second must not be asked
    // at all.
    QCOMPARE(second->nameReads, 0);

    // Equal e-mail addresses are no reason.
    QVERIFY(Match::matchAt(contactNamed(QStringLiteral("A"), QStringLiteral("a@x.org")), contactNamed(QStringLiteral("B"), QStringLiteral("a@x.org"))).isEmpty());
    // A missing contact is one without a name.
    QVERIFY(Match::matchAt(AbstractContact::Ptr(), contactNamed(QStringLiteral("A"))).isEmpty());
    QVERIFY(Match::matchAt(contactNamed(QStringLiteral("A")), AbstractContact::Ptr()).isEmpty());
}

void MatchTest::constructionPutsTheRowsInOrder()
{
    const QPersistentModelIndex low(m_model.index(0, 0));
    const QPersistentModelIndex high(m_model.index(2, 0));
    const QList<Match::MatchReason> reasons{Match::NameMatch};

    const Match given(reasons, low, high);
    // Rows 2 and 0 are handed over in that order and must be stored as 0 and 2. That makes a pair
    // equal to its reverse, so it does not matter from which side it was found.
    const Match reversed(reasons, high, low);
    QCOMPARE(reversed.firstIndex, low);
    QCOMPARE(reversed.secondIndex, high);
    QCOMPARE(given.firstIndex, low);
    QVERIFY(reversed == given);
    QCOMPARE(reversed.reasons, reasons);

    const Match empty;
    QVERIFY(empty.reasons.isEmpty());
    QVERIFY(!empty.firstIndex.isValid());
    QVERIFY(!empty.secondIndex.isValid());
}

void MatchTest::equalityAndOrder_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<int>>("otherRows");
    QTest::addColumn<QList<int>>("reasons");
    QTest::addColumn<QList<int>>("otherReasons");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("less");
    QTest::addColumn<bool>("greater");

    // The reasons travel through the table as plain numbers and are turned back into MatchReason
    // values by make() in the test.
    const QList<int> name{Match::NameMatch};
    const QList<int> both{Match::NameMatch, Match::EmailMatch};
    const QList<int> swapped{Match::EmailMatch, Match::NameMatch};
    // The second pair is given as 1, 0, and the constructor puts it in order before the
    // comparison.
    QTest::newRow("same rows, same reasons") << QList<int>{0, 1} << QList<int>{1, 0} << name << name << true << false << false;
    // Equality looks at the reasons, the order does not. Two matches can thus be unequal with
    // neither less than the other, and sorting leaves their relative order open.
    QTest::newRow("same rows, other reasons") << QList<int>{0, 1} << QList<int>{0, 1} << name << both << false << false << false;
    // Reasons are compared as a list, so the same ones in another order make the matches unequal.
    QTest::newRow("same rows, reasons in another order") << QList<int>{0, 1} << QList<int>{0, 1} << both << swapped << false << false << false;
    QTest::newRow("first rows differ") << QList<int>{0, 2} << QList<int>{1, 2} << name << name << false << true << false;
    QTest::newRow("second rows differ") << QList<int>{0, 1} << QList<int>{0, 2} << name << name << false << true << false;
    QTest::newRow("first row decides before the second") << QList<int>{1, 2} << QList<int>{0, 2} << name << name << false << false << true;
}

void MatchTest::equalityAndOrder()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, otherRows);
    QFETCH(QList<int>, reasons);
    QFETCH(QList<int>, otherReasons);
    QFETCH(bool, equal);
    QFETCH(bool, less);
    QFETCH(bool, greater);

    const auto make = [this](const QList<int> &rowPair, const QList<int> &reasonValues) {
        QList<Match::MatchReason> matchReasons;
        for (const int value : reasonValues) {
            matchReasons.append(Match::MatchReason(value));
        }
        return Match(matchReasons, m_model.index(rowPair.at(0), 0), m_model.index(rowPair.at(1), 0));
    };
    const Match match = make(rows, reasons);
    const Match other = make(otherRows, otherReasons);
    QCOMPARE(match == other, equal);
    QCOMPARE(match < other, less);
    // Asked the other way round, so a comparison that held in both directions would fail.
    QCOMPARE(other < match, greater);
}

void MatchTest::reasonsAreNamedInTheUsersLanguage()
{
    Match match;
    // The value 7 is no declared reason and yields no text, while a repeated reason is named
    // again: four reasons give three names.
    match.reasons = {Match::NameMatch, Match::EmailMatch, Match::MatchReason(7), Match::EmailMatch};
    QCOMPARE(match.matchReasons(), (QStringList{QStringLiteral("Name"), QStringLiteral("E-Mail"), QStringLiteral("E-Mail")}));
    QVERIFY(Match().matchReasons().isEmpty());
    // These German texts depend on the language and locale set in initTestCase().
    match.reasons = {Match::SimilarNameMatch, Match::PhoneMatch};
    QCOMPARE(match.matchReasons(), (QStringList{QStringLiteral("Ähnlicher Name"), QStringLiteral("Telefon")}));
}

void MatchTest::matchValueReadsTheComparedProperty()
{
    const AbstractContact::Ptr contact = contactNamed(QVariant(42), QStringLiteral("ann@example.org"));
    // A name that is not text is converted, here from the number 42.
    QCOMPARE(Match::matchValue(Match::NameMatch, contact), QStringLiteral("42"));
    QCOMPARE(Match::matchValue(Match::EmailMatch, contact), QStringLiteral("ann@example.org"));
    // An undeclared reason falls back to the name, not to an empty text.
    QCOMPARE(Match::matchValue(Match::MatchReason(7), contact), QStringLiteral("42"));
    // A missing contact gives an empty text, so callers need not check for one first.
    QCOMPARE(Match::matchValue(Match::NameMatch, AbstractContact::Ptr()), QString());
}

void MatchTest::travelsInAVariant()
{
    QCOMPARE(QMetaType::type("Orvel::Match"), qMetaTypeId<Match>());
    // Looks the enum up by name at run time, which works only while it is registered with the
    // meta-object of Match.
    const QMetaEnum reasons = Match::staticMetaObject.enumerator(Match::staticMetaObject.indexOfEnumerator("MatchReason"));
    QVERIFY(reasons.isValid());
    // The reasons of the extended search come after the first two, which keep their values.
    QCOMPARE(reasons.keyCount(), 4);
    // The numbers are pinned, not just the names. A reason inserted before the last would shift
    // the values after it and fail here; a new one at the end only needs the count above raised.
    QCOMPARE(reasons.valueToKey(0), "NameMatch");
    QCOMPARE(reasons.valueToKey(1), "EmailMatch");
    QCOMPARE(reasons.valueToKey(2), "PhoneMatch");
    QCOMPARE(reasons.valueToKey(3), "SimilarNameMatch");

    // The rows are given in reverse, so the variant carries a match whose indexes the constructor
    // has already swapped.
    const Match match({Match::EmailMatch}, m_model.index(2, 0), m_model.index(1, 0));
    const QVariant variant = QVariant::fromValue(match);
    QCOMPARE(variant.userType(), qMetaTypeId<Match>());
    QVERIFY(variant.value<Match>() == match);
    QCOMPARE(variant.value<Match>().reasons, match.reasons);
}

QTEST_GUILESS_MAIN(MatchTest)

#include "tst_match.moc"
