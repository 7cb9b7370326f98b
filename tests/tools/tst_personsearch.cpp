// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personsearch.h"
#include "personsearchproxymodel.h"
#include "preparedpersons.h"

#include "testcontactstore.h"
#include "testdatasource.h"

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>

#include <QAbstractItemModelTester>
#include <QIdentityProxyModel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Orvel;

namespace
{
// These names are fixture data and expected results at once. Sorted as plain strings with s_blank
// among them they run blank, Ada, Bruno, Mira, which is the order the expected lists of
// findsPersonsOfTheModel_data() use.
const QString s_ada = QStringLiteral("Ada Quillfeather");
const QString s_bruno = QStringLiteral("Bruno Tessaro");
const QString s_mira = QStringLiteral("Mira Solenko");
// A person whose contact holds nothing at all, not even a name.
const QString s_blank;
}

/** Which persons of a real persons model a search text finds. */
class PersonSearchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs initTestCase() first and cleanupTestCase() last, with the other slots between
    // them in the order of declaration. All of them share the one model built in initTestCase().
    void initTestCase();
    void cleanupTestCase();

    // A slot ending in _data fills a table, and Qt Test then runs the slot of the same name
    // without the suffix once per row.
    void findsPersonsOfTheModel_data();
    void findsPersonsOfTheModel();
    void judgesAContactRowByItsOwnContact();
    void tellsWhetherTheTextLookedForChanged_data();
    void tellsWhetherTheTextLookedForChanged();
    void preparesEachPersonOnceUntilItChanges();
    void proxyShowsFoundPersonsInTheOrderOfItsSource();

private:
    // Holds the person database. Declared before the model and the tester, it is destroyed after
    // them.
    QTemporaryDir m_dir;
    std::unique_ptr<PersonsModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    // Borrowed from the data source made in initTestCase(), so that a later case can replace a
    // contact underneath the running model.
    TestContactStore *m_store = nullptr;
};

namespace
{
/** The rows of a model as they are, counting how often a row is asked for its contact. */
class ContactRequests : public QIdentityProxyModel
{
public:
    // Counts requests for PersonVCardRole and passes every role on unchanged, so a proxy above
    // sees the same rows as without this class.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == PersonsModel::PersonVCardRole) {
            ++count;
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Mutable because data() is const in the model interface and still has to count.
    mutable int count = 0;
};

/** The search proxy, searched as the browsers search it. */
class SearchedPersons : public PersonSearchProxyModel
{
public:
    using PersonSearchProxyModel::searchFor;
};
}

// Builds the shared model from one in-memory source. The order matters: paths first, then a
// complete source, then the merge, and the model last, so that it starts with its final four
// persons.
void PersonSearchTest::initTestCase()
{
    // Sends QStandardPaths to test locations, away from the files of the user who runs the test.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The path has to be given before the merge and the model need the person database, so that it
    // lies in the temporary directory.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Without this, plugins installed on the machine could add persons, and the row count checked
    // at the end would depend on the machine.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);

    auto *const source = new TestDataSource(QStringLiteral("src"));
    TestContactStore *const store = source->store();
    m_store = store;
    // The digits of this number are 15550113, so a search for 5550113 finds it as a part, without
    // the country code.
    store->addContact(QStringLiteral("src:ada"),
                      {{AbstractContact::NameProperty, s_ada},
                       {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("ada@corp.example")}},
                       {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("+1 555 0113")}}});
    // Two kinds of number: one whose digits 5550199 are split by a bracket and a blank, and one
    // with letters that can be found by its spelling.
    store->addContact(QStringLiteral("src:bruno"),
                      {{AbstractContact::NameProperty, s_bruno},
                       {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("bruno@home.example")}},
                       {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("(555) 0199"), QStringLiteral("1-800-FLOWERS")}}});
    // Mira is two contacts merged: her addresses and numbers are those of both.
    store->addContact(QStringLiteral("src:mira-home"),
                      {{AbstractContact::NameProperty, s_mira},
                       {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("mira@home.example")}}});
    // The only one of the two contacts with a phone number and a corp.example address, so a person
    // found by either proves that the second contact is searched too.
    store->addContact(QStringLiteral("src:mira-work"),
                      {{AbstractContact::NameProperty, s_mira},
                       {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("m.solenko@corp.example")}},
                       {AbstractContact::AllPhoneNumbersProperty, QStringList{QStringLiteral("555-0142 ext. 7")}}});
    // An empty property map still makes a contact, and the model lists it as a person.
    store->addContact(QStringLiteral("src:blank"), {});
    // All contacts are in the store by now, so the source is complete before it is registered and
    // the model need not wait for it.
    store->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    // The URI of the first person in a fresh database. judgesAContactRowByItsOwnContact() looks
    // Mira up by this literal.
    QCOMPARE(mergeContacts({QStringLiteral("src:mira-home"), QStringLiteral("src:mira-work")}), QStringLiteral("orvel://1"));

    m_model = std::make_unique<PersonsModel>();
    // In Fatal mode a broken model rule, such as a wrong parent or a missing change signal, ends
    // the run at once instead of failing one case.
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Five contacts, two of them merged into one person, make four top-level rows.
    QCOMPARE(m_model->rowCount(), 4);
}

void PersonSearchTest::cleanupTestCase()
{
    // The tester watches the model, so it goes first.
    m_tester.reset();
    m_model.reset();
}

// Each row pairs a typed text with the names it has to find. The names are listed in sorted order,
// because findsPersonsOfTheModel() sorts what it finds.
void PersonSearchTest::findsPersonsOfTheModel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("empty text finds everyone") << QString() << QStringList{s_blank, s_ada, s_bruno, s_mira};
    // Blanks around a text are dropped, so a text of blanks counts as empty and excludes nobody.
    QTest::newRow("blanks alone find everyone") << QStringLiteral("  ") << QStringList{s_blank, s_ada, s_bruno, s_mira};
    QTest::newRow("name in another letter case") << QStringLiteral("aDA quill") << QStringList{s_ada};
    QTest::newRow("blanks around the text") << QStringLiteral("  solenko\t") << QStringList{s_mira};
    QTest::newRow("part of an e-mail address") << QStringLiteral("CORP.example") << QStringList{s_ada, s_mira};
    QTest::newRow("e-mail of the second merged contact") << QStringLiteral("m.solenko@") << QStringList{s_mira};
    QTest::newRow("digits of a number written with blanks") << QStringLiteral("5550113") << QStringList{s_ada};
    // The separators are dropped from the typed text as well: (555) 0113 becomes 5550113, part of
    // 15550113.
    QTest::newRow("number written another way") << QStringLiteral("(555) 0113") << QStringList{s_ada};
    QTest::newRow("digits of a number written with brackets") << QStringLiteral("555-0199") << QStringList{s_bruno};
    // The text comes down to 55501, which is part of 15550113 (Ada), 5550199 (Bruno) and 5550142
    // (the start of Mira's number).
    QTest::newRow("digits shared by several numbers") << QStringLiteral("555 01") << QStringList{s_ada, s_bruno, s_mira};
    // A text with letters is compared with the number as it is written, here 1-800-FLOWERS.
    QTest::newRow("number as written, letters and all") << QStringLiteral("flowers") << QStringList{s_bruno};
    QTest::newRow("number with a word in it") << QStringLiteral("EXT. 7") << QStringList{s_mira};
    // A text without digits must not be compared by its digits: nothing at all would be part of
    // every number. As written, the sign occurs in Ada's number alone.
    QTest::newRow("sign of a number without digits") << QStringLiteral("+") << QStringList{s_ada};
    // The text is looked for as a whole, not word by word, and the letters rule out a comparison
    // by digits, although name and number are both Ada's.
    QTest::newRow("letters make no phone number") << QStringLiteral("ada 5550113") << QStringList();
    // Dropping the x would leave 5550113 and find Ada, so a letter has to end the comparison by
    // digits.
    QTest::newRow("a letter among digits") << QStringLiteral("555x0113") << QStringList();
    QTest::newRow("nobody") << QStringLiteral("zebra") << QStringList();
}

void PersonSearchTest::findsPersonsOfTheModel()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);

    PersonSearch search;
    search.setText(text);
    // The search has to call itself empty exactly for the rows that expect all four persons,
    // including the one of blanks alone.
    QCOMPARE(search.isEmpty(), found.size() == m_model->rowCount());
    QStringList names;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex person = m_model->index(row, 0);
        if (search.finds(person)) {
            names.append(person.data(Qt::DisplayRole).toString());
        }
    }
    // The row order of the model is not tested here, so sorting makes the result comparable with
    // the table.
    std::sort(names.begin(), names.end());
    QCOMPARE(names, found);
}

void PersonSearchTest::judgesAContactRowByItsOwnContact()
{
    PersonSearch search;
    search.setText(QStringLiteral("m.solenko@"));
    const QModelIndex mira = m_model->indexForPersonUri(QStringLiteral("orvel://1"));
    QVERIFY(search.finds(mira));
    QStringList found;
    for (int row = 0; row < m_model->rowCount(mira); ++row) {
        const QModelIndex contact = m_model->index(row, 0, mira);
        if (search.finds(contact)) {
            found.append(contact.data(PersonsModel::ContactUriRole).toString());
        }
    }
    QCOMPARE(found, QStringList{QStringLiteral("src:mira-work")});
}

// The column "changed" is what the second setText() has to return, and "text" is what the search
// holds afterwards.
void PersonSearchTest::tellsWhetherTheTextLookedForChanged_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("text");

    QTest::newRow("a first text") << QString() << QStringLiteral("ada") << true << QStringLiteral("ada");
    QTest::newRow("another text") << QStringLiteral("ada") << QStringLiteral("adam") << true << QStringLiteral("adam");
    QTest::newRow("the same text") << QStringLiteral("ada") << QStringLiteral("ada") << false << QStringLiteral("ada");
    // Blanks are dropped before the comparison, so typing one more blank gives no reason to search
    // again.
    QTest::newRow("other blanks around it") << QStringLiteral("ada") << QStringLiteral(" ada  ") << false << QStringLiteral("ada");
    // The comparison of texts minds letter case although finding does not, so the stored text
    // follows what was typed last.
    QTest::newRow("another letter case") << QStringLiteral("ada") << QStringLiteral("Ada") << true << QStringLiteral("Ada");
    QTest::newRow("cleared") << QStringLiteral("ada") << QString() << true << QString();
}

void PersonSearchTest::tellsWhetherTheTextLookedForChanged()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, changed);
    QFETCH(QString, text);

    PersonSearch search;
    // The result for the first text is left unchecked; it only sets the state that the second text
    // is compared with.
    search.setText(first);
    QCOMPARE(search.setText(second), changed);
    QCOMPARE(search.text(), text);
}

// Chains the model, a counter, a sorting proxy and the prepared persons, so that each contact
// requested through the chain shows up in the count.
void PersonSearchTest::preparesEachPersonOnceUntilItChanges()
{
    // Over a proxy sorted by name, as the QML browser searches, so that a rename moves rows.
    ContactRequests requests;
    requests.setSourceModel(m_model.get());
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(&requests);
    // The proxy sorts by the display role, which ContactRequests does not count, and it sorts
    // again when a name changes.
    sorted.sort(0);
    PreparedPersons prepared;
    // From here the event loop alone has to bring the count to four, one request per person,
    // before a search has run.
    prepared.follow(&sorted);
    // Made when the event loop is idle, before anyone searches.
    QTRY_COMPARE(requests.count, m_model->rowCount());

    PersonSearch search;
    // Searches the prepared counterpart of each row but takes the name from the row itself, so a
    // mix-up between rows would show as a wrong name.
    const auto found = [&](const QString &text) {
        search.setText(text);
        QStringList names;
        for (int row = 0; row < sorted.rowCount(); ++row) {
            const QModelIndex person = sorted.index(row, 0);
            if (search.finds(prepared.personOf(person))) {
                names.append(person.data(Qt::DisplayRole).toString());
            }
        }
        return names;
    };
    QCOMPARE(found(QStringLiteral("CORP")), (QStringList{s_ada, s_mira}));
    QCOMPARE(found(QStringLiteral("bruno")), (QStringList{s_bruno}));
    // Two searches over four persons would have cost eight more requests without preparation; the
    // count is still four.
    QCOMPARE(requests.count, m_model->rowCount());

    // A changed person is made anew, the others are not, and rows that moved with it
    // are still searched as their own persons.
    const QString aaron = QStringLiteral("Aaron");
    // The nameless person is last in this order and becomes the first as Aaron, so every other row
    // moves down by one.
    QVERIFY(m_store->replaceContact(QStringLiteral("src:blank"),
                                    {{AbstractContact::NameProperty, aaron},
                                     {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("new@corp.example")}}}));
    QCOMPARE(sorted.index(0, 0).data().toString(), aaron);
    QCOMPARE(found(QStringLiteral("CORP")), (QStringList{aaron, s_ada, s_mira}));
    QCOMPARE(found(QStringLiteral("bruno")), (QStringList{s_bruno}));
    // Four requests from the start and one for the changed person make five, although two more
    // searches have run.
    QCOMPARE(requests.count, m_model->rowCount() + 1);
    // Puts the blank contact back, since the next case expects it. Its former address must no
    // longer be found either.
    QVERIFY(m_store->replaceContact(QStringLiteral("src:blank"), {}));
    QCOMPARE(found(QStringLiteral("CORP")), (QStringList{s_ada, s_mira}));
    QCOMPARE(found(QString()), (QStringList{s_ada, s_bruno, s_mira, s_blank}));
}

void PersonSearchTest::proxyShowsFoundPersonsInTheOrderOfItsSource()
{
    // A source sorted against the names (a person without one, first), so that the order
    // shown is the source's own.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(m_model.get());
    sorted.sort(0, Qt::DescendingOrder);
    SearchedPersons searched;
    searched.setSourceModel(&sorted);
    QAbstractItemModelTester tester(&searched, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spies are made before the first search, so that they see every change of the proxy that
    // a search causes.
    QSignalSpy laidOut(&searched, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&searched, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&searched, &QAbstractItemModel::rowsInserted);
    const auto shown = [&searched] {
        QStringList names;
        for (int row = 0; row < searched.rowCount(); ++row) {
            names.append(searched.index(row, 0).data().toString());
        }
        return names;
    };
    // Before a text is set, the proxy shows every person of its source.
    QCOMPARE(shown(), (QStringList{s_blank, s_mira, s_bruno, s_ada}));

    searched.searchFor(QStringLiteral("  m.solenko@ "));
    QCOMPARE(searched.searchedText(), QStringLiteral("m.solenko@"));
    QCOMPARE(shown(), QStringList{s_mira});
    // Both of Mira's contacts, the one that the text does not find too.
    QCOMPARE(searched.rowCount(searched.index(0, 0)), 2);
    searched.searchFor(QStringLiteral("CORP"));
    QCOMPARE(shown(), (QStringList{s_mira, s_ada}));
    // Without its blank this is the text already searched for, so no layout change follows. The
    // three that are counted come from m.solenko@, CORP and the cleared text.
    searched.searchFor(QStringLiteral(" CORP"));
    searched.searchFor(QString());
    QCOMPARE(shown(), (QStringList{s_blank, s_mira, s_bruno, s_ada}));
    // One pass per text that changed what is looked for, not a change per run of rows.
    QCOMPARE(laidOut.count(), 3);
    // Rows that come and go with a search are reported as a change of layout, not as removals or
    // insertions.
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 0);
    // The proxy itself has no sort column, so the order seen above can come only from the source.
    QCOMPARE(searched.sortColumn(), -1);
}

// A core application is enough, as no case opens a window.
QTEST_GUILESS_MAIN(PersonSearchTest)

#include "tst_personsearch.moc"
