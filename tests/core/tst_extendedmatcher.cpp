// SPDX-License-Identifier: LGPL-2.1-or-later
#include "extendedmatcher.h"
#include "namenormalizer.h"
#include "phonenormalizer.h"

#include <QTest>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>

#include <memory>

using namespace Orvel;

namespace
{
// Checks how contacts are paired up by name, e-mail address and phone number, and how names and
// phone numbers are brought to a comparable form first. The matching tests describe contacts with
// person(), let matcherOf() add and index them, and then ask by row number: earlierMatches() looks
// at lower rows, while matchesOf() also finds later ones. The normalizer tests work without a
// matcher and compare with literal keys, with ICU's own result, or through sameNumber(). The
// matchers here read phone numbers as US ones, so "(555) 0113" equals "+1 555-0113".
const QString s_region = QStringLiteral("US");

// The values go in by position, so the parameter order has to follow that of PersonEvidence. The
// defaults let a test row state only the evidence it is about.
PersonEvidence person(const QString &name, const QStringList &emails = {}, const QStringList &phones = {}, const QStringList &contacts = {})
{
    return {name, emails, phones, contacts};
}

// A contact's position in persons becomes its row number, counted from 0, and the tests rely on
// that when they query. indexRows() comes after the last addPerson() and before the first query,
// and it is also where the pairs declared distinct are handed over.
std::unique_ptr<ExtendedMatcher> matcherOf(const QVector<PersonEvidence> &persons, const QSet<ExtendedMatcher::ContactPair> &distinctPairs = {})
{
    auto matcher = std::make_unique<ExtendedMatcher>(s_region);
    for (const PersonEvidence &person : persons) {
        matcher->addPerson(person);
    }
    matcher->indexRows(distinctPairs);
    return matcher;
}
}

// Table cells are stored by metatype, so this must stand before the first
// addColumn<PersonEvidence>().
Q_DECLARE_METATYPE(PersonEvidence)

class ExtendedMatcherTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest finds a table by its name: the slot ending in _data runs first and fills the rows for
    // the slot without that ending. Rename both together.
    void namesInNormalForm_data();
    void namesInNormalForm();
    void latinLettersAsTheTransformMakesThem();
    void phoneNumbers_data();
    void phoneNumbers();
    void pairIsRatedByItsEvidence_data();
    void pairIsRatedByItsEvidence();
    void commonNameWithSharedPhoneIsWeak();
    void pairDeclaredDistinctThroughAnyContactIsNoMatch();
    void rowsMeetOnlyThroughWhatTheyShare();
};

// A key holds the words in lower case, without marks, sorted and joined by single blanks. "Zoë
// AUBERLIN" gives the words zoe and auberlin, sorted "auberlin zoe", so the order in which a name
// is written does not matter.
void ExtendedMatcherTest::namesInNormalForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("case and diaeresis") << QStringLiteral("Zoë AUBERLIN") << QStringLiteral("auberlin zoe");
    QTest::newRow("comma and order") << QStringLiteral("Doe, John") << QStringLiteral("doe john");
    QTest::newRow("marks only") << QStringLiteral("Renée Dvořák-Lefèvre") << QStringLiteral("dvorak lefevre renee");
    // Here the marks are separate characters after o, e and so on; the key must be the one that
    // single accented characters give.
    QTest::newRow("decomposed as precomposed") << QString::fromUtf8("Zoe\u0308 Wo\u0301jcik") << QStringLiteral("wojcik zoe");
    QTest::newRow("marks beside letters without a decomposition") << QStringLiteral("Søren Ångström") << QStringLiteral("angstrom soren");
    // Removing marks cannot change ł or ß, as they do not decompose; they need a replacement of
    // their own. ß becomes two letters, so a key can be longer than its name.
    QTest::newRow("letters without a decomposition") << QStringLiteral("Łukasz Straße") << QStringLiteral("lukasz strasse");
    // The typographic apostrophe vanishes without ending the word, giving "obrien", while the
    // hyphen splits "Jean-Luc" into two words.
    QTest::newRow("apostrophe joins, hyphen separates") << QStringLiteral("Jean-Luc O’Brien") << QStringLiteral("jean luc obrien");
    QTest::newRow("runs of blanks and dots") << QStringLiteral("  J.  R.   Doe ") << QStringLiteral("doe j r");
    // Only the case is folded here; Cyrillic letters are not rewritten as Latin ones.
    QTest::newRow("other scripts stay") << QStringLiteral("Ивan Петров") << QStringLiteral("ивan петров");
    QTest::newRow("punctuation only") << QStringLiteral(" -,. ") << QString();
}

void ExtendedMatcherTest::namesInNormalForm()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    // Keys are appended to what is there; a part met before gives the same words.
    const NameNormalizer normalizer;
    QString keys = QStringLiteral("before|");
    normalizer.appendKey(name, &keys);
    normalizer.appendKey(name, &keys);
    // The second call must add the same text again and no separator: "Doe, John" leaves
    // "before|doe johndoe john".
    QCOMPARE(keys, QStringLiteral("before|") + key + key);
}

// The key ICU itself makes of @p name: the transform, case folding, and words of
// letters and digits, apostrophes dropped, sorted and joined by blanks.
QString keyByIcu(const QString &name)
{
    UErrorCode status = U_ZERO_ERROR;
    // Built on the first call and reused, as the caller comes here for over 400 letters in seven
    // contexts each. The order of steps matters: NFD splits a letter from its marks so that they
    // can be removed, NFC recomposes what is left, and Latin-ASCII then replaces letters such as ø
    // that never had a separate mark.
    static const std::unique_ptr<icu::Transliterator> transform(
        icu::Transliterator::createInstance("NFD; [:Nonspacing Mark:] Remove; NFC; Latin-ASCII", UTRANS_FORWARD, status));
    // This constructor copies the characters, so the transform edits its own text and leaves name
    // alone.
    icu::UnicodeString text(reinterpret_cast<const UChar *>(name.utf16()), name.size());
    transform->transliterate(text);
    // Folding follows the transform, so capitals the transform itself writes, such as AE for Æ,
    // become lower case too.
    text.foldCase();
    // getBuffer() does not promise a terminating zero, hence the explicit length.
    const QString folded = QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
    QStringList words;
    QString word;
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (c != QLatin1Char('\'') && c != QChar(0x2019) && c != QChar(0x02bc)) {
            // Two separators in a row, such as a comma and a blank, append an empty word here.
            // These are removed before the join, which would otherwise produce doubled blanks.
            words.append(word);
            word.clear();
        }
    }
    // The last word has no separator after it to add it in the loop.
    words.append(word);
    words.removeAll(QString());
    std::sort(words.begin(), words.end());
    return words.join(QLatin1Char(' '));
}

void ExtendedMatcherTest::latinLettersAsTheTransformMakesThem()
{
    // Accented Latin letters are folded one by one, without asking ICU: each must come
    // out as ICU makes it, alone and beside other letters of either case.
    const NameNormalizer normalizer;
    // arg() replaces every %1, so "%1%1" doubles the letter, and the last context places it both
    // after an apostrophe, which joins, and before a hyphen, which separates.
    const QStringList contexts{QStringLiteral("%1"), QStringLiteral("x%1y"), QStringLiteral("X%1Y"), QStringLiteral("%1%1"), QStringLiteral("%1ab"),
                               QStringLiteral("AB%1"), QStringLiteral("O'%1 %1-Ng")};
    int letters = 0;
    // The range covers Latin-1 Supplement, Latin Extended-A and Latin Extended-B. Signs among
    // them, such as ×, are skipped below.
    for (ushort c = 0x80; c < 0x250; ++c) {
        if (!QChar(c).isLetter()) {
            continue;
        }
        ++letters;
        for (const QString &context : contexts) {
            const QString name = context.arg(QChar(c));
            QString key;
            normalizer.appendKey(name, &key);
            QCOMPARE(key, keyByIcu(name));
        }
    }
    // Without this the test would also pass if the filter let no letter through.
    QVERIFY(letters > 400);
}

void ExtendedMatcherTest::phoneNumbers_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("same");
    // The second number carries no country code, so the region supplies it: "(555) 0113" read in
    // the US becomes +1 555 0113.
    QTest::newRow("country code or the region's") << QStringLiteral("+1 555-0113") << QStringLiteral("(555) 0113") << s_region << true;
    // The leading 0 is dialled only inside Germany and has to go before the numbers can be equal.
    QTest::newRow("trunk prefix of the region") << QStringLiteral("+49 30 1234567") << QStringLiteral("030 1234567") << QStringLiteral("DE") << true;
    // Both numbers name their country, so equal final digits must not make them the same.
    QTest::newRow("other country") << QStringLiteral("+49 555 0113") << QStringLiteral("+1 555 0113") << s_region << false;
    QTest::newRow("other number") << QStringLiteral("+1 555-0113") << QStringLiteral("+1 555-0114") << s_region << false;
    // ZZ stands for an unknown region, so the number without a country code cannot be completed.
    // Its digits 5550113 are compared with the end of the other number instead.
    QTest::newRow("unknown region: unreadable one by its tail") << QStringLiteral("+1 555-0113") << QStringLiteral("555 0113") << QStringLiteral("ZZ") << true;
    // Words and hyphens fall away on both sides, and 9876543 remains.
    QTest::newRow("unreadable ones by their tails") << QStringLiteral("ext. 98-76-543") << QStringLiteral("call 9876543") << QStringLiteral("ZZ") << true;
    // Even equal texts are not the same number when they hold no digits, or contacts with such
    // entries would all be paired with each other.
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
    // The answer must not depend on which number comes first, notably when only one of them could
    // be read.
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
    // Held as int to suit the type of the column. Rows that expect no match carry weak as a
    // filler, since the test reads reasons and confidence only for matches.
    const int weak = Match::WeakConfidence;
    const int strong = Match::StrongConfidence;
    const QString mail = QStringLiteral("zoe@example.org");
    const QString phone = QStringLiteral("+1 555-0113");

    QTest::newRow("equal names alone") << person(QStringLiteral("Zoë Auberlin")) << person(QStringLiteral("Zoë Auberlin")) << true
                                       << Reasons{Match::NameMatch} << weak;
    // Both names have the key "auberlin zoe", but their texts differ, so the reason is
    // SimilarNameMatch and not NameMatch.
    QTest::newRow("names written differently") << person(QStringLiteral("Zoë Auberlin")) << person(QStringLiteral("auberlin, zoe")) << true
                                               << Reasons{Match::SimilarNameMatch} << weak;
    QTest::newRow("one-word name alone") << person(QStringLiteral("Zoë")) << person(QStringLiteral("zoe")) << true
                                         << Reasons{Match::SimilarNameMatch} << weak;
    // An equal address is enough for a strong match, even against differing names, and letter case
    // does not count.
    QTest::newRow("e-mail in other case, other names")
        << person(QStringLiteral("Z. A."), {mail}) << person(QStringLiteral("Someone"), {QStringLiteral("ZOE@Example.ORG")}) << true
        << Reasons{Match::EmailMatch} << strong;
    QTest::newRow("name and phone") << person(QStringLiteral("Zoë Auberlin"), {}, {phone}) << person(QStringLiteral("Zoe Auberlin"), {}, {QStringLiteral("(555) 0113")})
                                    << true << Reasons{Match::SimilarNameMatch, Match::PhoneMatch} << strong;
    // "J." fits Jane, so the names count as similar, but it would fit others at the same phone
    // too; the match stays weak.
    QTest::newRow("initials and phone: a household") << person(QStringLiteral("J. Doe"), {}, {phone}) << person(QStringLiteral("Jane Doe"), {}, {phone})
                                                     << true << Reasons{Match::SimilarNameMatch, Match::PhoneMatch} << weak;
    // When both names are known and differ, a shared phone alone is no match. The next row adds a
    // shared address, and then the phone is listed as a reason as well.
    QTest::newRow("phone shared by other names: a household") << person(QStringLiteral("Ann Doe"), {}, {phone}) << person(QStringLiteral("Bob Doe"), {}, {phone})
                                                              << false << Reasons{} << weak;
    QTest::newRow("phone and e-mail shared by other names") << person(QStringLiteral("Ann Doe"), {mail}, {phone}) << person(QStringLiteral("Bob Roe"), {mail}, {phone})
                                                            << true << Reasons{Match::EmailMatch, Match::PhoneMatch} << strong;
    // A missing name contradicts nothing, so here the phone does count, but only weakly.
    QTest::newRow("phone shared with a nameless card") << person(QStringLiteral("Ann Doe"), {}, {phone}) << person(QString(), {}, {QStringLiteral("(555) 0113")})
                                                       << true << Reasons{Match::PhoneMatch} << weak;
    // With a two-word name the same evidence would be strong; a single word keeps it weak.
    QTest::newRow("one-word name and phone") << person(QStringLiteral("Mum"), {}, {phone}) << person(QStringLiteral("Mum"), {}, {phone}) << true
                                             << Reasons{Match::NameMatch, Match::PhoneMatch} << weak;
    QTest::newRow("name, other e-mails and phones: two people")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}, {phone})
        << person(QStringLiteral("John Smith"), {QStringLiteral("john@b.example")}, {QStringLiteral("+1 555-0199")}) << false << Reasons{} << weak;
    // One kind of evidence that both sides have and that differs outweighs the equal name. The
    // phone missing on one side does not soften this.
    QTest::newRow("name, other e-mails, one phone missing")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}, {phone}) << person(QStringLiteral("John Smith"), {QStringLiteral("john@b.example")})
        << false << Reasons{} << weak;
    // No kind of evidence is present on both sides, so nothing speaks against the name.
    QTest::newRow("name, e-mail against phone: nothing to compare")
        << person(QStringLiteral("John Smith"), {QStringLiteral("js@a.example")}) << person(QStringLiteral("john smith"), {}, {phone})
        << true << Reasons{Match::SimilarNameMatch} << weak;
    QTest::newRow("different names, nothing shared") << person(QStringLiteral("Ann Doe"), {mail}) << person(QStringLiteral("Bob Roe")) << false << Reasons{}
                                                     << weak;
    // Two missing names are not equal names; otherwise all nameless cards would match each other.
    QTest::newRow("no names") << person(QString()) << person(QString()) << false << Reasons{} << weak;
}

// The pair sits at rows 0 and 1, and its match must look the same from both ends: row 1 finds row
// 0 as an earlier row, and row 0 finds row 1 with the same reasons and confidence. Row 0 has
// nothing before it, so its earlierMatches() is empty in every case.
void ExtendedMatcherTest::pairIsRatedByItsEvidence()
{
    QFETCH(PersonEvidence, first);
    QFETCH(PersonEvidence, second);
    QFETCH(bool, matches);
    QFETCH(QList<Match::MatchReason>, reasons);
    QFETCH(int, confidence);
    const auto matcher = matcherOf({first, second});
    const QVector<ExtendedMatcher::Candidate> earlier = matcher->earlierMatches(1);
    const QVector<ExtendedMatcher::Candidate> ofFirst = matcher->matchesOf(0);
    QCOMPARE(earlier.size(), matches ? 1 : 0);
    QCOMPARE(ofFirst.size(), earlier.size());
    QVERIFY(matcher->earlierMatches(0).isEmpty());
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
    // value(0) yields a default candidate if the list is empty, so a missing match does not read
    // past the end.
    QCOMPARE(matcherOf(persons)->earlierMatches(1).value(0).confidence, Match::StrongConfidence);
    // With the two rows already there, s_commonNameRows + 1 rows bear the name in the end.
    for (int i = 0; i < ExtendedMatcher::s_commonNameRows - 1; ++i) {
        persons.append(person(QStringLiteral("Sam Lee")));
    }
    const QVector<ExtendedMatcher::Candidate> candidates = matcherOf(persons)->earlierMatches(1);
    // The added rows come after row 1, so they make the name common without appearing among its
    // earlier matches.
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
    // The pair names the second contact of row 0, and names it last although its row comes first.
    // Neither the order within a pair nor the place in a contact list may matter. Without the
    // pair, rows 0 and 1 would match by name and address.
    const auto matcher = matcherOf(persons, {ExtendedMatcher::contactPair(QStringLiteral("b:1"), QStringLiteral("a:2"))});
    QVERIFY(matcher->earlierMatches(1).isEmpty());
    // Only the declared pair is kept apart: row 2 still matches both rows, although these two are
    // distinct from each other.
    QCOMPARE(matcher->earlierMatches(2).size(), 2);
    QCOMPARE(matcher->matchesOf(0).size(), 1);
    QCOMPARE(matcher->matchesOf(0).first().row, 2);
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
    const auto matcher = matcherOf(persons);
    QVector<int> rows;
    for (const ExtendedMatcher::Candidate &candidate : matcher->earlierMatches(3)) {
        rows.append(candidate.row);
    }
    // Row 3 shares the key "auberlin zoe" with row 0. Row 2 is not found: its name gives "auberlin
    // z", and row 3 has no address or phone through which they could meet.
    QCOMPARE(rows, (QVector<int>{0}));
    const QVector<ExtendedMatcher::Candidate> second = matcher->earlierMatches(2);
    // Row 2 meets row 0 through its address and its phone, each listed twice in different
    // spellings, yet row 0 must appear once and each reason once.
    QCOMPARE(second.size(), 1);
    QCOMPARE(second.first().reasons, (QList<Match::MatchReason>{Match::SimilarNameMatch, Match::EmailMatch, Match::PhoneMatch}));
}

QTEST_GUILESS_MAIN(ExtendedMatcherTest)
#include "tst_extendedmatcher.moc"
