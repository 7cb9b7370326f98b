// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personrowindex.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <vector>

using namespace Orvel;

// Checks the URI-to-row index by running random inserts and takes on it and on a QHash side by
// side, comparing results as it goes. A second case pins down replacement by hand, with two rows
// of the same URI. The index only refers to rows, so the tests own them and keep them alive longer
// than the index.
class PersonRowIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsWhatWasInsertedAndNotTaken_data();
    void findsWhatWasInsertedAndNotTaken();
    void insertReplacesTheRowOfTheSameUri();
};

void PersonRowIndexTest::findsWhatWasInsertedAndNotTaken_data()
{
    QTest::addColumn<int>("takePercent");
    QTest::addColumn<int>("uriCount");
    QTest::newRow("growing") << 20 << 5000;
    QTest::newRow("balanced") << 50 << 3000;
    // Few URIs, inserted and taken over and over: long runs wrap around the slots.
    QTest::newRow("churning") << 50 << 40;
}

void PersonRowIndexTest::findsWhatWasInsertedAndNotTaken()
{
    QFETCH(int, takePercent);
    QFETCH(int, uriCount);

    // A seed fixed by the row's numbers, such as 20 + 5000 = 5020, makes a failure repeatable.
    QRandomGenerator random{quint32(takePercent + uriCount)};
    // Growing the vector moves the unique_ptrs but not the rows, so pointers held by the index
    // stay valid.
    std::vector<std::unique_ptr<PersonRowTable::Row>> rows;
    PersonRowIndex index;
    QHash<QString, PersonRowTable::Row *> expected;
    for (int step = 0; step < 6000; ++step) {
        const QString uri = QStringLiteral("src:%1").arg(random.bounded(uriCount));
        if (int(random.bounded(100)) < takePercent) {
            // A URI that is absent gives null on both sides.
            QCOMPARE(index.take(uri), expected.take(uri));
        } else {
            rows.push_back(std::make_unique<PersonRowTable::Row>(PersonRowTable::Row{MetaContact(uri, AbstractContact::Ptr()), -1, QVariant(), false}));
            index.insert(rows.back().get());
            expected.insert(uri, rows.back().get());
        }
        QCOMPARE(index.count(), expected.size());
        // Looking up every URI is costly, so it is done at intervals; it also covers URIs not
        // present.
        if (step % 211 == 0) {
            for (int other = 0; other < uriCount; ++other) {
                const QString otherUri = QStringLiteral("src:%1").arg(other);
                QCOMPARE(index.value(otherUri), expected.value(otherUri));
            }
        }
    }
}

void PersonRowIndexTest::insertReplacesTheRowOfTheSameUri()
{
    const QString uri = QStringLiteral("src:a");
    PersonRowTable::Row first{MetaContact(uri, AbstractContact::Ptr()), -1, QVariant(), false};
    PersonRowTable::Row second{MetaContact(uri, AbstractContact::Ptr()), -1, QVariant(), false};
    PersonRowIndex index;
    index.insert(&first);
    index.insert(&second);
    // The second insert replaced the first row instead of adding a duplicate that a later take
    // could uncover.
    QCOMPARE(index.count(), 1);
    QCOMPARE(index.value(uri), &second);
    QCOMPARE(index.take(uri), &second);
    QCOMPARE(index.value(uri), nullptr);
    QCOMPARE(index.take(uri), nullptr);
    QCOMPARE(index.count(), 0);
}

QTEST_GUILESS_MAIN(PersonRowIndexTest)

#include "tst_personrowindex.moc"
