// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/personssortfilterproxymodel.h>

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "personsmodel_p.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmodelevents.h"
#include "storedpersons.h"

#include <QAbstractItemModelTester>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace Orvel;

// Checks the filtering and sorting of a proxy over a persons model, partly against written-out
// layouts and partly against a plain QSortFilterProxyModel given the same rows. Before each test
// init() fills a store with five contacts, merges two of them and stacks the model and the proxy
// on top, each watched by a tester that aborts on an inconsistent signal. Most tests then change
// the store or the proxy's settings and read the result back through the proxy as text. The
// comparisons with the base class leave store and database aside and use a small list model
// instead, so that values, ties and row numbers can be chosen freely.
static const QString s_email = AbstractContact::EmailProperty;
static const QString s_phone = AbstractContact::PhoneNumberProperty;

class PersonsSortFilterProxyModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void filtersByRequiredProperties_data();
    void filtersByRequiredProperties();
    void judgesPersonsByTheirPersonContact();
    void followsSourceChanges();
    void sortsContactsAddedTogether();
    void settingTheListRefilters();
    void sortsByName();
    void sortsAsTheBaseClassDoes_data();
    void sortsAsTheBaseClassDoes();
    void asksEachRowOnceForItsSortValue();
    void followsARenamedPerson();
    void metaObjectInterface();

private:
    void addContact(const QString &name, const QVariantMap &properties);

    // Holds the person database, so it has to last for the whole run and not just for one test.
    QTemporaryDir m_dir;
    // Points into the source that init() creates, so it is set anew for each test and not deleted
    // here.
    TestContactStore *m_store = nullptr;
    // Declared from the bottom of the stack to the top: members are destroyed in reverse, so the
    // testers go before the models they watch and the proxy before its source.
    std::unique_ptr<PersonsModel> m_model;
    std::unique_ptr<PersonsSortFilterProxyModel> m_proxy;
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    std::unique_ptr<QAbstractItemModelTester> m_proxyTester;
};

void PersonsSortFilterProxyModelTest::initTestCase()
{
    // Redirects the standard locations to test directories; has to come before any code that asks
    // for a path.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Names the database file before a test stores a person, so that merges end up in the
    // temporary directory.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Leaves the source that init() sets as the only one, whatever plugins are installed on the
    // machine.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    // QSignalSpy keeps signal arguments as QVariants, so both argument types of layoutChanged()
    // are registered for settingTheListRefilters().
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

void PersonsSortFilterProxyModelTest::init()
{
    QVERIFY(dissolveStoredPersons());
    auto *const source = new TestDataSource(QStringLiteral("src"));
    // The listing is declared finished while the store is still empty; the contacts follow before
    // the model exists.
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    m_store = source->store();

    // Persons: "mail" (e-mail only), "phone" (phone only), "none", and orvel://1 of
    // "both" (both keys) and "bare" (neither).
    addContact(QStringLiteral("mail"), {{s_email, QStringLiteral("m@x")}});
    addContact(QStringLiteral("phone"), {{s_phone, QStringLiteral("555")}});
    addContact(QStringLiteral("none"), {});
    addContact(QStringLiteral("both"), {{s_email, QStringLiteral("b@x")}, {s_phone, QStringLiteral("556")}});
    addContact(QStringLiteral("bare"), {});
    // Tests refer to the merged person by this URI, so another number fails here at once and not
    // in each of them.
    QCOMPARE(mergeContacts({QStringLiteral("src:both"), QStringLiteral("src:bare")}), QStringLiteral("orvel://1"));

    m_model.reset(new PersonsModel);
    m_modelTester.reset(new QAbstractItemModelTester(m_model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
    m_proxy.reset(new PersonsSortFilterProxyModel);
    m_proxy->setSourceModel(m_model.get());
    // Attached once the source is set, so the tester sees a complete proxy and checks each later
    // signal. Fatal stops at the change that broke the model, not at a later comparison.
    m_proxyTester.reset(new QAbstractItemModelTester(m_proxy.get(), QAbstractItemModelTester::FailureReportingMode::Fatal));
}

// Takes the stack down from the top: a tester before its model, and the proxy before its source,
// so that nothing reacts to a model being destroyed underneath it.
void PersonsSortFilterProxyModelTest::cleanup()
{
    m_proxyTester.reset();
    m_proxy.reset();
    m_modelTester.reset();
    m_model.reset();
}

// Adds a contact whose URI is "src:" followed by its name, as "src:mail" for "mail". The name is
// inserted last and so replaces a name given in the properties.
void PersonsSortFilterProxyModelTest::addContact(const QString &name, const QVariantMap &properties)
{
    QVariantMap all = properties;
    all.insert(AbstractContact::NameProperty, name);
    m_store->addContact(QStringLiteral("src:") + name, all);
}

void PersonsSortFilterProxyModelTest::filtersByRequiredProperties_data()
{
    QTest::addColumn<QStringList>("required");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("layout");

    // Each expected entry is the URI of a person followed by the names of its visible contacts in
    // brackets.
    QTest::newRow("nothing required") << QStringList() << QString()
                                      << QStringList{QStringLiteral("orvel://1[bare,both]"), QStringLiteral("src:mail[mail]"),
                                                     QStringLiteral("src:none[none]"), QStringLiteral("src:phone[phone]")};
    QTest::newRow("e-mail or phone") << QStringList{s_email, s_phone} << QString()
                                     << QStringList{QStringLiteral("orvel://1[both]"), QStringLiteral("src:mail[mail]"), QStringLiteral("src:phone[phone]")};
    QTest::newRow("phone") << QStringList{s_phone} << QString()
                           << QStringList{QStringLiteral("orvel://1[both]"), QStringLiteral("src:phone[phone]")};
    QTest::newRow("a key nobody has") << QStringList{QStringLiteral("fax")} << QString() << QStringList();
    QTest::newRow("the base filter applies first") << QStringList{s_email} << QStringLiteral("^m")
                                                   << QStringList{QStringLiteral("src:mail[mail]")};
}

void PersonsSortFilterProxyModelTest::filtersByRequiredProperties()
{
    QFETCH(QStringList, required);
    QFETCH(QString, pattern);
    QFETCH(QStringList, layout);

    // With recursive filtering a matching contact would bring back its person; without it a person
    // row has to pass by itself.
    m_proxy->setRecursiveFilteringEnabled(false);
    m_proxy->setFilterRegularExpression(pattern);
    m_proxy->setRequiredProperties(required);
    m_proxy->sort(0);
    QCOMPARE(m_proxy->requiredProperties(), required);
    // Rows and contacts sorted by name; orvel://1 is named after its first contact, "bare".
    QCOMPARE(TestModelEvents::layout(m_proxy.get()), layout);
}

void PersonsSortFilterProxyModelTest::judgesPersonsByTheirPersonContact()
{
    // The first valid answer speaks for the person: a valid but null phone number from
    // its first contact hides the number of the second.
    addContact(QStringLiteral("nullphone"), {{s_phone, QVariant(QString())}});
    addContact(QStringLiteral("realphone"), {{s_phone, QStringLiteral("557")}});
    QCOMPARE(mergeContacts({QStringLiteral("src:nullphone"), QStringLiteral("src:realphone")}), QStringLiteral("orvel://2"));
    m_proxy->setRequiredProperties({s_phone});

    // The proxy was not sorted here, so its rows keep the order of the model. Sorting the texts
    // makes the comparison independent of that order.
    QStringList shown = TestModelEvents::layout(m_proxy.get());
    shown.sort();
    QCOMPARE(shown, (QStringList{QStringLiteral("orvel://1[both]"), QStringLiteral("src:phone[phone]")}));
}

void PersonsSortFilterProxyModelTest::followsSourceChanges()
{
    m_proxy->setRequiredProperties({s_email});
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0);
    QVERIFY(m_store->changeContact(QStringLiteral("src:none"), {{s_email, QStringLiteral("n@x")}}));
    QVERIFY(m_store->removeContact(QStringLiteral("src:mail")));
    QCOMPARE(mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("src:none"), QStringLiteral("src:phone")}), QStringLiteral("orvel://1"));
    QCOMPARE(TestModelEvents::layout(m_proxy.get()), QStringList{QStringLiteral("orvel://1[both,none]")});
    // Dissolving the person gives each contact a row of its own, and the filter then drops bare
    // and phone.
    QVERIFY(unmergeContact(QStringLiteral("orvel://1")));
    QCOMPARE(TestModelEvents::layout(m_proxy.get()), (QStringList{QStringLiteral("src:both[both]"), QStringLiteral("src:none[none]")}));
}

void PersonsSortFilterProxyModelTest::sortsContactsAddedTogether()
{
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0);
    QCOMPARE(mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("src:aaron")}), QStringLiteral("orvel://1"));
    // The pass has shown its first few additions one by one: contacts that came and went.
    for (int i = 0; i < PersonsModelPrivate::AdditionsShownAtOnce; ++i) {
        addContact(QStringLiteral("early%1").arg(i), {});
        QVERIFY(m_store->removeContact(QStringLiteral("src:early%1").arg(i)));
    }
    // Created only now, so that the insertions made by the loop above are not counted.
    QSignalSpy inserted(m_proxy.get(), &QAbstractItemModel::rowsInserted);
    // Arriving together after those, new persons and a stored person's new contact land
    // in the proxy in sorted places, under the eyes of both testers.
    for (const QString &name : {QStringLiteral("zoe"), QStringLiteral("aaron"), QStringLiteral("kim"), QStringLiteral("abe")}) {
        addContact(name, {});
    }
    // Nothing may show before the event loop runs: with the allowance used up, the additions are
    // held back and handed over together.
    QCOMPARE(inserted.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(TestModelEvents::layout(m_proxy.get()),
             (QStringList{QStringLiteral("src:abe[abe]"), QStringLiteral("orvel://1[aaron,bare,both]"), QStringLiteral("src:kim[kim]"),
                          QStringLiteral("src:mail[mail]"), QStringLiteral("src:none[none]"), QStringLiteral("src:phone[phone]"),
                          QStringLiteral("src:zoe[zoe]")}));
}

void PersonsSortFilterProxyModelTest::settingTheListRefilters()
{
    QSignalSpy layoutChanged(m_proxy.get(), &QAbstractItemModel::layoutChanged);
    m_proxy->setRequiredProperties({s_email});
    // The same list again still has to refilter, hence two layout changes below; returning early
    // for an unchanged list would fail this test.
    m_proxy->setRequiredProperties({s_email});
    QCOMPARE(layoutChanged.count(), 2);
}

void PersonsSortFilterProxyModelTest::sortsByName()
{
    // Reads the names of the top-level rows afresh on each call, so one lambda serves both sort
    // orders.
    const auto names = [this] {
        QStringList list;
        for (int row = 0; row < m_proxy->rowCount(); ++row) {
            list.append(m_proxy->index(row, 0).data().toString());
        }
        return list;
    };
    m_proxy->sort(0);
    QCOMPARE(names(), (QStringList{QStringLiteral("bare"), QStringLiteral("mail"), QStringLiteral("none"), QStringLiteral("phone")}));
    // Called by name, which works only while sort(int,Qt::SortOrder) is known to the meta-object
    // system.
    QVERIFY(QMetaObject::invokeMethod(m_proxy.get(), "sort", Q_ARG(int, 0), Q_ARG(Qt::SortOrder, Qt::DescendingOrder)));
    QCOMPARE(names(), (QStringList{QStringLiteral("phone"), QStringLiteral("none"), QStringLiteral("mail"), QStringLiteral("bare")}));
}

namespace
{
/** A list of names, one row each, that counts how often it is asked for a display value. */
class NamesModel : public QStandardItemModel
{
public:
    explicit NamesModel(const QVariantList &names)
    {
        for (const QVariant &name : names) {
            appendName(name);
        }
    }

    // Inserts one name before the given row, or after the last one if the row is negative.
    void appendName(const QVariant &name, int row = -1)
    {
        insertNames({name}, row < 0 ? rowCount() : row);
    }

    /** Inserts a row for each of @p names from @p row on, in one insertion. */
    void insertNames(const QVariantList &names, int row)
    {
        QList<QStandardItem *> items;
        for (const QVariant &name : names) {
            items.append(new QStandardItem);
            // Set as a QVariant and not as text, so that the number 42 stays an int and an invalid
            // QVariant stays without a value.
            items.last()->setData(name, Qt::DisplayRole);
        }
        // The root item takes ownership of the items. A single call means a single rowsInserted(),
        // so a proxy has to place the whole run at once.
        invisibleRootItem()->insertRows(row, items);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            ++displayRequests;
        }
        return QStandardItemModel::data(index, role);
    }

    // Mutable because data() is const. A test sets it back to 0 to count from a point of its
    // choice.
    mutable int displayRequests = 0;
};

/** The source rows of @p proxy, in the proxy's order. */
QList<int> sourceRowsOf(const QSortFilterProxyModel &proxy)
{
    QList<int> rows;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        // Row numbers tell equal names apart: "emile" occurs twice in s_names, and comparing names
        // would not show the two swapped.
        rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
    }
    return rows;
}

// Mixes accents, case, digits, ligatures, letters outside the 16-bit range, an empty text, missing
// values, duplicates and one int. sortsAsTheBaseClassDoes() addresses rows by number, so a new
// entry or another order changes which names it edits.
const QVariantList s_names = {
    QStringLiteral("émile"), QStringLiteral("Emile"), QStringLiteral("emile"), QStringLiteral("Zoë"), QStringLiteral("zoe"),
    QStringLiteral("Ångström"), QStringLiteral("angstrom"), QStringLiteral("item 10"), QStringLiteral("item 9"), QStringLiteral("Item 2"),
    QString(), QVariant(), QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("σίσυφος"), QStringLiteral("\U00010400z"), QStringLiteral("\U00010428a"),
    QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("emile"), QStringLiteral("Émile"), QVariant(), QStringLiteral("李小龍"),
    QStringLiteral("ﬁnn"), QStringLiteral("Finn"), 42,
};

/** The texts and empty values of s_names in ascending order as @p like sorts them. */
QVariantList inAscendingOrder(const QSortFilterProxyModel &like)
{
    QVariantList values;
    std::copy_if(s_names.cbegin(), s_names.cend(), std::back_inserter(values), [](const QVariant &value) {
        // The base class chooses its comparison by the type of the left value, so an int among
        // texts has no consistent place. Leaving 42 out gives a run that is truly in order.
        return value.userType() != QMetaType::Int;
    });
    NamesModel names(values);
    QSortFilterProxyModel ascending;
    ascending.setSourceModel(&names);
    // Takes over how names compare but not the direction: the result is ascending even if the
    // given proxy sorts descending.
    ascending.setSortCaseSensitivity(like.sortCaseSensitivity());
    ascending.setSortLocaleAware(like.isSortLocaleAware());
    ascending.sort(0);
    values.clear();
    for (int row = 0; row < ascending.rowCount(); ++row) {
        values.append(ascending.index(row, 0).data());
    }
    return values;
}
}

void PersonsSortFilterProxyModelTest::sortsAsTheBaseClassDoes_data()
{
    QTest::addColumn<Qt::CaseSensitivity>("caseSensitivity");
    QTest::addColumn<bool>("localeAware");
    QTest::addColumn<Qt::SortOrder>("order");

    QTest::newRow("case sensitive") << Qt::CaseSensitive << false << Qt::AscendingOrder;
    QTest::newRow("case insensitive") << Qt::CaseInsensitive << false << Qt::AscendingOrder;
    QTest::newRow("case insensitive, descending") << Qt::CaseInsensitive << false << Qt::DescendingOrder;
    // The order depends on the locale of the machine. That does no harm, as the expected rows come
    // from a base class proxy running under the same locale.
    QTest::newRow("locale aware") << Qt::CaseSensitive << true << Qt::AscendingOrder;
}

void PersonsSortFilterProxyModelTest::sortsAsTheBaseClassDoes()
{
    QFETCH(Qt::CaseSensitivity, caseSensitivity);
    QFETCH(bool, localeAware);
    QFETCH(Qt::SortOrder, order);

    // Ties, values that are no text and rows without a value included, through renames,
    // insertions and removals: the same order as QSortFilterProxyModel's own.
    NamesModel names(s_names);
    PersonsSortFilterProxyModel proxy;
    QSortFilterProxyModel expected;
    // Both proxies get the same calls in the same order through the base class; the cast gives the
    // list a single element type.
    for (QSortFilterProxyModel *model : {static_cast<QSortFilterProxyModel *>(&proxy), &expected}) {
        model->setSourceModel(&names);
        model->setSortCaseSensitivity(caseSensitivity);
        model->setSortLocaleAware(localeAware);
        model->sort(0, order);
    }
    const QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));

    // Row 3 moves from "Zoë" to the front as "aaron". Row 7 turns from "item 10" into a second
    // "émile", which has to land on the same side of row 0 as in the base class.
    QVERIFY(names.setData(names.index(3, 0), QStringLiteral("aaron")));
    QVERIFY(names.setData(names.index(7, 0), QStringLiteral("émile")));
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));

    // Inserts at the front, in the middle and at the end, so the rows behind each insertion are
    // renumbered; "Emile" and "ÉMILE" add ties, and row 5 gets no value.
    names.appendName(QStringLiteral("Emile"), 0);
    names.appendName(QStringLiteral("ÉMILE"), 12);
    names.appendName(QVariant(), 5);
    names.appendName(QStringLiteral("zz"));
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));

    QVERIFY(names.removeRows(2, 3));
    // After four insertions and three removals 26 rows are left, with "zz" last. Row 24 before it
    // is 42, so from here on the list holds only texts and missing values.
    QVERIFY(names.removeRows(names.rowCount() - 2, 1));
    QVERIFY(names.setData(names.index(0, 0), QStringLiteral("Zoë")));
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));

    // A run inserted in the order of its keys, ties and rows without a value at its end,
    // which the proxy places by rank.
    names.insertNames(inAscendingOrder(expected), 4);
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));
    // Row 6 lies inside that run, so this moves a row whose place came from its rank.
    QVERIFY(names.setData(names.index(6, 0), QStringLiteral("Finn")));
    QCOMPARE(sourceRowsOf(proxy), sourceRowsOf(expected));
}

void PersonsSortFilterProxyModelTest::asksEachRowOnceForItsSortValue()
{
    QVariantList many;
    for (int i = 0; i < 500; ++i) {
        // 7919 and 500 have no common factor, so the remainders are the numbers 0 to 499, each
        // once and out of order: 0, 419, 338 and so on.
        many.append(QStringLiteral("Person %1").arg((i * 7919) % 500));
    }
    NamesModel names(many);
    PersonsSortFilterProxyModel proxy;
    proxy.setSourceModel(&names);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy.sort(0);
    // Sorting 500 rows takes thousands of comparisons, so this holds only if each value is read
    // once and kept.
    QCOMPARE(names.displayRequests, many.size());

    names.displayRequests = 0;
    QVERIFY(names.setData(names.index(10, 0), QStringLiteral("Aaron")));
    // A rename may read the changed row again, but none of its neighbours.
    QCOMPARE(names.displayRequests, 1);
    // Comes after the count, as this read raises displayRequests itself.
    QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("Aaron"));
}

void PersonsSortFilterProxyModelTest::followsARenamedPerson()
{
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0);
    QVERIFY(m_store->changeContact(QStringLiteral("src:phone"), {{AbstractContact::NameProperty, QStringLiteral("aaron")}}));
    QVERIFY(m_store->removeContact(QStringLiteral("src:mail")));
    addContact(QStringLiteral("mona"), {});
    // Polls, because the model may hold back an addition such as mona until the event loop runs.
    // The renamed person keeps the URI src:phone and only changes its name and place.
    QTRY_COMPARE(TestModelEvents::layout(m_proxy.get()),
                 (QStringList{QStringLiteral("src:phone[aaron]"), QStringLiteral("orvel://1[bare,both]"), QStringLiteral("src:mona[mona]"),
                              QStringLiteral("src:none[none]")}));
}

void PersonsSortFilterProxyModelTest::metaObjectInterface()
{
    const QMetaObject &meta = PersonsSortFilterProxyModel::staticMetaObject;
    QCOMPARE(meta.className(), "Orvel::PersonsSortFilterProxyModel");
    QStringList methods;
    // Starting at methodOffset() leaves out what is inherited, so any signal, slot or invokable
    // method added to the class changes this list.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    // A default argument makes moc list the method a second time without it, hence sort(int).
    QCOMPARE(methods, (QStringList{QStringLiteral("sort(int,Qt::SortOrder)"), QStringLiteral("sort(int)")}));
    const QMetaProperty property = meta.property(meta.indexOfProperty("requiredProperties"));
    QVERIFY(property.isWritable());
    QVERIFY(!property.hasNotifySignal());
    // Writes by way of a QVariant, as code that knows the property only by name does, and reads
    // back through the getter.
    QVERIFY(property.write(m_proxy.get(), QStringList{s_phone}));
    QCOMPARE(m_proxy->requiredProperties(), QStringList{s_phone});
}

QTEST_MAIN(PersonsSortFilterProxyModelTest)

#include "tst_personssortfilterproxymodel.moc"
