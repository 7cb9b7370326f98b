// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personrowtable.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace Orvel;

// Checks the row table against a plain vector of row pointers while random appends and removals
// run on both. After each step the counts must agree, and at intervals every row is looked up by
// number and by pointer.
class PersonRowTableTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsAppendsAndRemovals_data();
    void followsAppendsAndRemovals();
};

void PersonRowTableTest::followsAppendsAndRemovals_data()
{
    QTest::addColumn<int>("removalPercent");
    QTest::newRow("mostly appends") << 20;
    QTest::newRow("balanced") << 50;
    // Holes soon outnumber rows, so the table squeezes them out again and again.
    QTest::newRow("mostly removals") << 70;
}

void PersonRowTableTest::followsAppendsAndRemovals()
{
    QFETCH(int, removalPercent);

    QRandomGenerator random{quint32(removalPercent)};
    PersonRowTable table;
    std::vector<PersonRowTable::Row *> expected;
    for (int step = 0; step < 3000; ++step) {
        // An empty table always gets an append, so bounded() is never called with 0.
        if (!expected.empty() && int(random.bounded(100)) < removalPercent) {
            const int row = int(random.bounded(quint32(expected.size())));
            table.remove(row);
            expected.erase(expected.begin() + row);
        } else {
            // Keeps the pointer that append returned; later comparisons need rows to stay at their
            // address while others are removed.
            expected.push_back(table.append(MetaContact(QString::number(step), AbstractContact::Ptr())));
        }
        QCOMPARE(table.count(), int(expected.size()));
        // Small tables are compared at every step, larger ones at every 97th.
        if (step % 97 == 0 || expected.size() < 70) {
            for (int row = 0; row < int(expected.size()); ++row) {
                QCOMPARE(table.at(row), expected[row]);
                QCOMPARE(table.numberOf(expected[row]), row);
            }
        }
    }
}

QTEST_GUILESS_MAIN(PersonRowTableTest)

#include "tst_personrowtable.moc"
