// SPDX-License-Identifier: LGPL-2.1-or-later
#include "duplicategroups.h"

#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>

using namespace Orvel;

// Matches as pairs of row numbers; groups as lists of them.
using RowPairs = QList<QPair<int, int>>;
using Groups = QList<RowPairs>;

// Checks how groupDuplicates() splits a flat list of matches into groups. Each data row states
// matches and expected groups as pairs of row numbers; the test turns the pairs into matches over
// one shared model, groups them and turns the result back into pairs to compare.
class DuplicateGroupsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void matchesJoinTheGroupOfTheirFirstRow_data();
    void matchesJoinTheGroupOfTheirFirstRow();

private:
    QStandardItemModel m_persons;
};

void DuplicateGroupsTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Six rows, since the data uses row numbers 0 to 5.
    for (int row = 0; row < 6; ++row) {
        m_persons.appendRow(new QStandardItem(QStringLiteral("P%1").arg(row)));
    }
}

void DuplicateGroupsTest::matchesJoinTheGroupOfTheirFirstRow_data()
{
    QTest::addColumn<RowPairs>("matches");
    QTest::addColumn<Groups>("groups");

    QTest::newRow("no matches") << RowPairs() << Groups();
    // Row 1 came into the group as a second row, so (1, 2) joins it and opens none.
    QTest::newRow("one first row") << RowPairs{{0, 1}, {0, 2}, {1, 2}} << Groups{{{0, 1}, {0, 2}, {1, 2}}};
    QTest::newRow("a chain stays in the group of its start") << RowPairs{{1, 2}, {2, 3}} << Groups{{{1, 2}, {2, 3}}};
    QTest::newRow("two first rows of one second row") << RowPairs{{1, 3}, {2, 3}} << Groups{{{1, 3}}, {{2, 3}}};
    // Row 2 is second in the group of 0 and then in that of 1; (2, 3) goes to the later one only.
    QTest::newRow("the latest group of a second row counts")
        << RowPairs{{0, 2}, {1, 2}, {2, 3}} << Groups{{{0, 2}}, {{1, 2}, {2, 3}}};
    QTest::newRow("groups in the order they open") << RowPairs{{3, 4}, {0, 1}, {4, 5}} << Groups{{{3, 4}, {4, 5}}, {{0, 1}}};
    // Row 2 has already opened a group when (0, 2) arrives, and the two are not joined.
    QTest::newRow("a first row matched as second only later")
        << RowPairs{{2, 3}, {0, 2}} << Groups{{{2, 3}}, {{0, 2}}};
}

void DuplicateGroupsTest::matchesJoinTheGroupOfTheirFirstRow()
{
    QFETCH(RowPairs, matches);
    QFETCH(Groups, groups);

    QList<Match> found;
    for (const auto &rows : qAsConst(matches)) {
        found.append(Match({Match::NameMatch}, m_persons.index(rows.first, 0), m_persons.index(rows.second, 0)));
    }

    const QVector<QList<Match>> grouped = groupDuplicates(found);

    Groups actual;
    for (const QList<Match> &group : grouped) {
        RowPairs pairs;
        for (const Match &match : group) {
            // Grouping must hand the reasons through unchanged.
            QCOMPARE(match.reasons, QList<Match::MatchReason>{Match::NameMatch});
            pairs.append({match.firstIndex.row(), match.secondIndex.row()});
        }
        actual.append(pairs);
    }
    QCOMPARE(actual, groups);
}

QTEST_GUILESS_MAIN(DuplicateGroupsTest)

#include "tst_duplicategroups.moc"
