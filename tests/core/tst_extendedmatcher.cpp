#include "extendedmatcher.h"
#include "namenormalizer.h"
#include "phonenormalizer.h"

#include <QTest>

using namespace Orvel;

namespace
{
const QString s_region = QStringLiteral("US");

PersonEvidence person(const QString &name, const QStringList &emails = {}, const QStringList &phones = {}, const QStringList &contacts = {})
{
    return {name, emails, phones, contacts};
}
}

Q_DECLARE_METATYPE(PersonEvidence)

class ExtendedMatcherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesInNormalForm_data();
    void namesInNormalForm();
    void phoneNumbers_data();
    void phoneNumbers();
    void pairIsRatedByItsEvidence_data();
    void pairIsRatedByItsEvidence();
    void commonNameWithSharedPhoneIsWeak();
    void pairDeclaredDistinctThroughAnyContactIsNoMatch();
    void rowsMeetOnlyThroughWhatTheyShare();
};

void ExtendedMatcherTest::namesInNormalForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("case and diaeresis") << QStringLiteral("Zoë AUBERLIN") << QStringLiteral("auberlin zoe");
    QTest::newRow("comma and order") << QStringLiteral("Doe, John") << QStringLiteral("doe john");
    QTest::newRow("marks only") << QStringLiteral("Renée Dvořák-Lefèvre") << QStringLiteral("dvorak lefevre renee");
    QTest::newRow("decomposed as precomposed") << QString::fromUtf8("Zoe\u0308 Wo\u0301jcik") << QStringLiteral("wojcik zoe");
    QTest::newRow("marks beside letters without a decomposition") << QStringLiteral("Søren Ångström") << QStringLiteral("angstrom soren");
    QTest::newRow("letters without a decomposition") << QStringLiteral("Łukasz Straße") << QStringLiteral("lukasz strasse");
    QTest::newRow("apostrophe joins, hyphen separates") << QStringLiteral("Jean-Luc O’Brien") << QStringLiteral("jean luc obrien");
    QTest::newRow("runs of blanks and dots") << QStringLiteral("  J.  R.   Doe ") << QStringLiteral("doe j r");
    QTest::newRow("other scripts stay") << QStringLiteral("Ивan Петров") << QStringLiteral("ивan петров");
    QTest::newRow("punctuation only") << QStringLiteral(" -,. ") << QString();
}

void ExtendedMatcherTest::namesInNormalForm()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    const NameNormalizer normalizer;
    QCOMPARE(NameNormalizer::keyOf(normalizer.words(name)), key);
}

void ExtendedMatcherTest::phoneNumbers_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("same");
    QTest::newRow("country code or the region's") << QStringLiteral("+1 555-0113") << QStringLiteral("(555) 0113") << s_region << true;
    QTest::newRow("trunk prefix of the region") << QStringLiteral("+49 30 1234567") << QStringLiteral("030 1234567") << QStringLiteral("DE") << true;
    QTest::newRow("other country") << QStringLiteral("+49 555 0113") << QStringLiteral("+1 555 0113") << s_region << false;
    QTest::newRow("other number") << QStringLiteral("+1 555-0113") << QStringLiteral("+1 555-0114") << s_region << false;
    QTest::newRow("unknown region: unreadable one by its tail") << QStringLiteral("+1 555-0113") << QStringLiteral("555 0113") << QStringLiteral("ZZ") << true;
    QTest::newRow("unreadable ones by their tails") << QStringLiteral("ext. 98-76-543") << QStringLiteral("call 9876543") << QStringLiteral("ZZ") << true;
    QTest::newRow("no digits") << QStringLiteral("none") << QStringLiteral("none") << s_region << false;
}

void ExtendedMatcherTest::phoneNumbers()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, region);
    QFETCH(bool, same);
    const PhoneNormalizer normalizer(region);
    QCOMPARE(PhoneNormalizer::sameNumber(normalizer.normalize(first), normalizer.normalize(second)), same);
    QCOMPARE(PhoneNormalizer::sameNumber(normalizer.normalize(second), normalizer.normalize(first)), same);
}

void ExtendedMatcherTest::pairIsRatedByItsEvidence_data()
{
    using Reasons = QList<Match::MatchReason>;
    QTest::addColumn<PersonEvidence>("first");
    QTest::addColumn<PersonEvidence>("second");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<Reasons>("reasons");
    QTest::addColumn<int>("confidence");
    const int weak = Match::WeakConfidence;
    const int strong = Match::StrongConfidence;
    const QString mail = QStringLiteral("zoe@example.org");
    const QString phone = QStringLiteral("+1 555-0113");

    QTest::newRow("equal names alone") << person(QStringLiteral("Zoë Auberlin")) << person(QStringLiteral("Zoë Auberlin")) << true
                                       << Reasons{Match::NameMatch} << weak;
    QTest::newRow("names written differently") << person(QStringLiteral("Zoë Auberlin")) << person(QStringLiteral("auberlin, zoe")) << true
                                               << Reasons{Match::SimilarNameMatch} << weak;
    QTest::newRow("one-word name alone") << person(QStringLiteral("Zoë")) << person(QStringLiteral("zoe")) << true
                                         << Reasons{Match::SimilarNameMatch} << weak;
    QTest::newRow("e-mail in other case, other names")
        << person(QStringLiteral("Z. A."), {mail}) << person(QStringLiteral("Someone"), {QStringLiteral("ZOE@Example.ORG")}) << true
        << Reasons{Match::EmailMatch} << strong;
    QTest::newRow("name and phone") << person(QStringLiteral("Zoë Auberlin"), {}, {phone}) << person(QStringLiteral("Zoe Auberlin"), {}, {QStringLiteral("(555) 0113")})
                                    << true << Reasons{Match::SimilarNameMatch, Match::PhoneMatch} << strong;
    QTest::newRow("initials and phone: a household") << person(QStringLiteral("J. Doe"), {}, {phone}) << person(QStringLiteral("Jane Doe"), {}, {phone})
                                                     << true << Reasons{Match::SimilarNameMatch, Match::PhoneMatch} << weak;
    QTest::newRow("phone shared by other names: a household") << person(QStringLiteral("Ann Doe"), {}, {phone}) << person(QStringLiteral("Bob Doe"), {}, {phone})
                                                              << false << Reasons{} << weak;
    QTest::newRow("phone and e-mail shared by other names") << person(QStringLiteral("Ann Doe"), {mail}, {phone}) << person(QStringLiteral("Bob Roe"), {mail}, {phone})
                                                            << true << Reasons{Match::EmailMatch, Match::PhoneMatch} << strong;
    QTest::newRow("phone shared with a nameless card") << person(QStringLiteral("Ann Doe"), {}, {phone}) << person(QString(), {}, {QStringLiteral("(555) 0113")})
                                                       << true << Reasons{Match::PhoneMatch} << weak;
    QTest::newRow("one-word name and phone") << person(QStringLiteral("Mum"), {}, {phone}) << person(QStringLiteral("Mum"), {}, {phone}) << true
                                             << Reasons{Match::NameMatch, Match::PhoneMatch} << weak;
    QTest::newRow("name, other e-mails and phones: two people")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}, {phone})
        << person(QStringLiteral("John Smith"), {QStringLiteral("john@b.example")}, {QStringLiteral("+1 555-0199")}) << false << Reasons{} << weak;
    QTest::newRow("name, other e-mails, one phone missing")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}, {phone}) << person(QStringLiteral("John Smith"), {QStringLiteral("john@b.example")})
        << false << Reasons{} << weak;
    QTest::newRow("name, e-mail against phone: nothing to compare")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}) << person(QStringLiteral("john smith"), {}, {phone})
        << true << Reasons{Match::SimilarNameMatch} << weak;
    QTest::newRow("different names, nothing shared") << person(QStringLiteral("Ann Doe"), {mail}) << person(QStringLiteral("Bob Roe")) << false << Reasons{}
                                                     << weak;
    QTest::newRow("no names") << person(QString()) << person(QString()) << false << Reasons{} << weak;
}

void ExtendedMatcherTest::pairIsRatedByItsEvidence()
{
    QFETCH(PersonEvidence, first);
    QFETCH(PersonEvidence, second);
    QFETCH(bool, matches);
    QFETCH(QList<Match::MatchReason>, reasons);
    QFETCH(int, confidence);
    const ExtendedMatcher matcher({first, second}, {}, s_region);
    const QVector<ExtendedMatcher::Candidate> earlier = matcher.earlierMatches(1);
    const QVector<ExtendedMatcher::Candidate> ofFirst = matcher.matchesOf(0);
    QCOMPARE(earlier.size(), matches ? 1 : 0);
    QCOMPARE(ofFirst.size(), earlier.size());
    QVERIFY(matcher.earlierMatches(0).isEmpty());
    if (matches) {
        QCOMPARE(earlier.first().row, 0);
        QCOMPARE(earlier.first().reasons, reasons);
        QCOMPARE(int(earlier.first().confidence), confidence);
        QCOMPARE(ofFirst.first().row, 1);
        QCOMPARE(ofFirst.first().reasons, reasons);
        QCOMPARE(ofFirst.first().confidence, earlier.first().confidence);
    }
}

void ExtendedMatcherTest::commonNameWithSharedPhoneIsWeak()
{
    // A father and son of one name sharing the family phone look like one person; when
    // many bear the name, the phone no longer makes the match strong.
    const QString phone = QStringLiteral("+1 555-0113");
    QVector<PersonEvidence> persons{person(QStringLiteral("Sam Lee"), {}, {phone}), person(QStringLiteral("Sam Lee"), {}, {phone})};
    QCOMPARE(ExtendedMatcher(persons, {}, s_region).earlierMatches(1).value(0).confidence, Match::StrongConfidence);
    for (int i = 0; i < ExtendedMatcher::s_commonNameRows - 1; ++i) {
        persons.append(person(QStringLiteral("Sam Lee")));
    }
    const ExtendedMatcher common(persons, {}, s_region);
    const QVector<ExtendedMatcher::Candidate> candidates = common.earlierMatches(1);
    QCOMPARE(candidates.size(), 1);
    QCOMPARE(candidates.first().confidence, Match::WeakConfidence);
}

void ExtendedMatcherTest::pairDeclaredDistinctThroughAnyContactIsNoMatch()
{
    const QString mail = QStringLiteral("zoe@example.org");
    const QVector<PersonEvidence> persons{
        person(QStringLiteral("Zoë Auberlin"), {mail}, {}, {QStringLiteral("a:1"), QStringLiteral("a:2")}),
        person(QStringLiteral("Zoe Auberlin"), {mail}, {}, {QStringLiteral("b:1")}),
        person(QStringLiteral("zoe auberlin"), {mail}, {}, {QStringLiteral("c:1")}),
    };
    const ExtendedMatcher matcher(persons, {ExtendedMatcher::contactPair(QStringLiteral("b:1"), QStringLiteral("a:2"))}, s_region);
    QVERIFY(matcher.earlierMatches(1).isEmpty());
    QCOMPARE(matcher.earlierMatches(2).size(), 2);
    QCOMPARE(matcher.matchesOf(0).size(), 1);
    QCOMPARE(matcher.matchesOf(0).first().row, 2);
}

void ExtendedMatcherTest::rowsMeetOnlyThroughWhatTheyShare()
{
    // Later rows find every earlier row they share something with, in row order, once.
    const QString phone = QStringLiteral("+1 555-0113");
    const QString mail = QStringLiteral("zoe@example.org");
    const QVector<PersonEvidence> persons{
        person(QStringLiteral("Zoë Auberlin"), {mail}, {phone}),
        person(QStringLiteral("Ann Other")),
        person(QStringLiteral("Z. Auberlin"), {mail, QStringLiteral("ZOE@example.org")}, {phone, QStringLiteral("555 0113")}),
        person(QStringLiteral("zoe auberlin")),
    };
    const ExtendedMatcher matcher(persons, {}, s_region);
    QVector<int> rows;
    for (const ExtendedMatcher::Candidate &candidate : matcher.earlierMatches(3)) {
        rows.append(candidate.row);
    }
    QCOMPARE(rows, (QVector<int>{0}));
    const QVector<ExtendedMatcher::Candidate> second = matcher.earlierMatches(2);
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().reasons, (QList<Match::MatchReason>{Match::SimilarNameMatch, Match::EmailMatch, Match::PhoneMatch}));
}

QTEST_GUILESS_MAIN(ExtendedMatcherTest)
#include "tst_extendedmatcher.moc"
