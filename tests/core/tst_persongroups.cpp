// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persongroups.h"

#include <QTest>

using namespace Orvel;

// Joins as pairs of person names.
using Joins = QList<QPair<QString, QString>>;
using Groups = QVector<QStringList>;

// Checks that PersonGroups gathers persons joined pair by pair into groups, however the pairs are
// ordered, and that groupOf and areJoined agree with groups().
class PersonGroupsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chainedPersonsShareOneGroup_data();
    void chainedPersonsShareOneGroup();
};

void PersonGroupsTest::chainedPersonsShareOneGroup_data()
{
    QTest::addColumn<Joins>("joins");
    QTest::addColumn<Groups>("groups");

    QTest::newRow("no joins") << Joins() << Groups();
    QTest::newRow("one pair") << Joins{{"a", "b"}} << Groups{{"a", "b"}};
    QTest::newRow("a person joined to itself makes no group") << Joins{{"a", "a"}} << Groups();
    QTest::newRow("a chain") << Joins{{"a", "b"}, {"b", "c"}, {"c", "d"}} << Groups{{"a", "b", "c", "d"}};
    // Members are listed in the order they first appeared, not along the chain: c and d come with
    // the first pair, b with the second, a with the third.
    QTest::newRow("a chain joined from its end") << Joins{{"c", "d"}, {"b", "c"}, {"a", "b"}} << Groups{{"c", "d", "b", "a"}};
    QTest::newRow("a cycle") << Joins{{"a", "b"}, {"b", "c"}, {"c", "a"}} << Groups{{"a", "b", "c"}};
    QTest::newRow("a person in several matches") << Joins{{"a", "b"}, {"c", "b"}, {"b", "d"}} << Groups{{"a", "b", "c", "d"}};
    QTest::newRow("separate groups in the order of their first members")
        << Joins{{"e", "f"}, {"a", "b"}, {"f", "g"}} << Groups{{"e", "f", "g"}, {"a", "b"}};
    // The last pair joins a, b, e with c, d. The result is a, b, c, d, e, by first appearance, not
    // one group appended to the other.
    QTest::newRow("two groups joined keep the order of arrival")
        << Joins{{"a", "b"}, {"c", "d"}, {"b", "e"}, {"d", "a"}} << Groups{{"a", "b", "c", "d", "e"}};
    // The later group has four members against two, and the result must still start with a.
    QTest::newRow("a larger later group joined to an earlier pair")
        << Joins{{"a", "b"}, {"c", "d"}, {"d", "e"}, {"e", "f"}, {"f", "b"}} << Groups{{"a", "b", "c", "d", "e", "f"}};
}

void PersonGroupsTest::chainedPersonsShareOneGroup()
{
    QFETCH(Joins, joins);
    QFETCH(Groups, groups);

    PersonGroups persons;
    for (const auto &join : qAsConst(joins)) {
        persons.join(join.first, join.second);
    }

    QCOMPARE(persons.groups(), groups);
    // Every member knows its whole group, and no other.
    for (const QStringList &group : qAsConst(groups)) {
        for (const QString &member : group) {
            // Both sides are sorted, since the order within groupOf is not part of this check.
            QStringList found = persons.groupOf(member);
            found.sort();
            QStringList expected = group;
            expected.sort();
            QCOMPARE(found, expected);
            QVERIFY(persons.areJoined(member, group.constFirst()));
            for (const QStringList &other : qAsConst(groups)) {
                // Comparing addresses tells the groups apart; it works because both loops walk the
                // same unchanged list by reference.
                if (&other != &group) {
                    QVERIFY(!persons.areJoined(member, other.constFirst()));
                }
            }
        }
    }
    // A person never joined is alone in its group.
    QCOMPARE(persons.groupOf(QStringLiteral("z")), QStringList{QStringLiteral("z")});
    QVERIFY(persons.areJoined(QStringLiteral("z"), QStringLiteral("z")));
    QVERIFY(!persons.areJoined(QStringLiteral("z"), QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(PersonGroupsTest)

#include "tst_persongroups.moc"
