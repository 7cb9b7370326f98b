// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/persondata.h>

#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testeditabledatasource.h"
#include "testmessagelog.h"
#include "storedpersons.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace Orvel;

// A source that can follow no contact: it makes no monitors.
class BlindDataSource : public BasePersonsDataSource
{
    Q_OBJECT
public:
    // The id is also the key under which init registers the source, and the prefix of the contact
    // blind:a in the identity rows.
    QString dataSourceId() const override
    {
        return QStringLiteral("blind");
    }

protected:
    // With no monitor a PersonData has nothing to follow the contact by. The identity row for
    // blind:a therefore expects the warning about the missing monitor, an empty person URI and no
    // contacts, instead of a crash on the null pointer.
    AllContactsMonitor *createAllContactsMonitor() override
    {
        return nullptr;
    }
};

class PersonDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void identity_data();
    void identity();
    void followsItsContacts();
    void followsMergesAndUnmerges_data();
    void followsMergesAndUnmerges();
    void showsReplacedContactObjects();
    void hearsASourceInAnotherThreadInItsOwn();
    void readsProperties();
    void presenceIconFollowsItsOwnKey();
    void editsOnlyASingleEditableContact_data();
    void editsOnlyASingleEditableContact();
    void metaObjectInterface();

private:
    // Both stores belong to the sources registered by the latest init. A pointer kept from an
    // earlier row would feed a source that is no longer registered.
    TestContactStore *m_plain = nullptr;
    TestContactStore *m_editable = nullptr;
    // Holds the database of the process-wide manager, so it has to last as long as the test object
    // does.
    QTemporaryDir m_dir;
};

void PersonDataTest::initTestCase()
{
    // Standard locations now point to test folders, which keeps the run away from the user's own
    // data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The first call with a path decides the database for the whole process. The later calls in
    // these tests pass no path and get this same manager.
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Without this, data source plugins installed on the machine could join the three sources that
    // init registers and add contacts of their own.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
}

void PersonDataTest::init()
{
    QVERIFY(dissolveStoredPersons());
    auto *const plain = new TestDataSource(QStringLiteral("plain"));
    auto *const editable = new TestEditableDataSource(QStringLiteral("edit"));
    auto *const blind = new BlindDataSource;
    // The map is keyed by source id, the part of a contact URI before the colon: plain:a belongs
    // to the source registered as "plain", while nosuch:a finds none.
    PersonPluginManager::setDataSourcePlugins(
        {{plain->dataSourceId(), plain}, {editable->dataSourceId(), editable}, {blind->dataSourceId(), blind}});
    m_plain = plain->store();
    m_editable = editable->store();
    // Both stores finish their initial fetch while still empty, so the contacts below, and those
    // the tests add later, count as later arrivals.
    for (TestContactStore *store : {m_plain, m_editable}) {
        store->finishInitialFetch(true);
    }
    // Only the plain source gets contacts here; the editable one stays empty until its own test
    // fills it. Each name equals the last letter of the URI, so name() tells which contact
    // answered.
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        m_plain->addContact(QStringLiteral("plain:") + name, {{AbstractContact::NameProperty, name}});
    }
}

void PersonDataTest::identity_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("personUri");
    QTest::addColumn<QStringList>("contactUris");
    QTest::addColumn<QStringList>("warnings");

    const auto unknown = [](const QString &contactUri, const QString &id) {
        return QStringList{QStringLiteral("error: creating PersonData for unknown contact \"%1\" \"%2\"").arg(contactUri, id)};
    };
    // Stored: orvel://1 of plain:a, plain:b and the undelivered plain:x; orvel://2 of
    // the undelivered plain:d and gone:z, whose source does not exist.
    QTest::newRow("empty") << QString() << QString() << QStringList() << QStringList();
    QTest::newRow("person URI") << QStringLiteral("orvel://1") << QStringLiteral("orvel://1")
                                << QStringList{QStringLiteral("plain:a"), QStringLiteral("plain:b")} << QStringList();
    QTest::newRow("person URI without rows") << QStringLiteral("orvel://9") << QStringLiteral("orvel://9") << QStringList() << QStringList();
    QTest::newRow("contact of a stored person") << QStringLiteral("plain:b") << QStringLiteral("orvel://1")
                                                << QStringList{QStringLiteral("plain:a"), QStringLiteral("plain:b")} << QStringList();
    QTest::newRow("lone delivered contact") << QStringLiteral("plain:c") << QStringLiteral("plain:c") << QStringList{QStringLiteral("plain:c")}
                                            << QStringList();
    QTest::newRow("lone undelivered contact") << QStringLiteral("plain:q") << QString() << QStringList() << QStringList();
    QTest::newRow("contact of an unknown source") << QStringLiteral("nosuch:a") << QString() << QStringList()
                                                  << unknown(QStringLiteral("nosuch:a"), QStringLiteral("nosuch:a"));
    QTest::newRow("contact without scheme") << QStringLiteral("justtext") << QString() << QStringList()
                                            << unknown(QStringLiteral("justtext"), QStringLiteral("justtext"));
    QTest::newRow("contact of a source without monitors")
        << QStringLiteral("blind:a") << QString() << QStringList()
        << QStringList{QStringLiteral("Data source \"blind\" has no monitor for contact \"blind:a\"")};
    QTest::newRow("person with a contact of an unknown source") << QStringLiteral("orvel://2") << QStringLiteral("orvel://2") << QStringList()
                                                                << unknown(QStringLiteral("gone:z"), QStringLiteral("orvel://2"));
    QTest::newRow("its other contact") << QStringLiteral("plain:d") << QStringLiteral("orvel://2") << QStringList()
                                       << unknown(QStringLiteral("gone:z"), QStringLiteral("plain:d"));
}

// Makes the same two persons for each row, then constructs a PersonData for the row's id and
// compares its URI, its contacts and the warnings its construction logged.
void PersonDataTest::identity()
{
    QFETCH(QString, id);
    QFETCH(QString, personUri);
    QFETCH(QStringList, contactUris);
    QFETCH(QStringList, warnings);

    PersonManager *const manager = PersonManager::instance();
    // The contacts are given as b, x, a while the rows expect a, b: the order shown is not the
    // order of merging, and x is left out because no source has delivered it.
    QCOMPARE(manager->mergeContacts({QStringLiteral("plain:b"), QStringLiteral("plain:x"), QStringLiteral("plain:a")}), QStringLiteral("orvel://1"));
    QCOMPARE(manager->mergeContacts({QStringLiteral("plain:d"), QStringLiteral("gone:z")}), QStringLiteral("orvel://2"));
    // Created after the merges and before the PersonData, so that the log holds what construction
    // and the reads below have to say, and nothing from the merges.
    const TestMessageLog log;
    const PersonData person(id);
    QCOMPARE(person.personUri(), personUri);
    QCOMPARE(person.isValid(), !personUri.isEmpty());
    QCOMPARE(person.contactUris(), contactUris);
    QCOMPARE(log.warnings(), warnings);
    // Without contacts the getters must still answer: an empty name, not editable, and a photo of
    // the usual 300 by 300 size in place of a null image.
    if (contactUris.isEmpty()) {
        QVERIFY(person.name().isEmpty());
        QVERIFY(!person.isEditable());
        QCOMPARE(person.photo().size(), QSize(300, 300));
    }
}

// Follows one person and one lone contact through arrival, change, removal and a later merge. The
// counts on the spy add up from 1 to 4, so a step that emitted twice or not at all fails at its
// own comparison.
void PersonDataTest::followsItsContacts()
{
    // plain:x is stored in the person but not yet delivered, so the person starts out showing
    // plain:a alone.
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("plain:a"), QStringLiteral("plain:x")}), QStringLiteral("orvel://1"));
    PersonData person(QStringLiteral("orvel://1"));
    PersonData lone(QStringLiteral("plain:y"));
    QSignalSpy changed(&person, &PersonData::dataChanged);
    QSignalSpy loneChanged(&lone, &PersonData::dataChanged);

    m_plain->addContact(QStringLiteral("plain:x"), {{AbstractContact::NameProperty, QStringLiteral("x")}});
    // The count is read without running an event loop: the source lives in this thread, so the
    // news must arrive before addContact returns.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("plain:a"), QStringLiteral("plain:x")}));

    QVERIFY(m_plain->changeContact(QStringLiteral("plain:a"), {{AbstractContact::NameProperty, QStringLiteral("a2")}}));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(person.name(), QStringLiteral("a2"));

    // The contact leaves its source but not the person: its row stays stored. The name falls to
    // plain:x, the contact that is left.
    QVERIFY(m_plain->removeContact(QStringLiteral("plain:a")));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(person.contactUris(), QStringList{QStringLiteral("plain:x")});
    QCOMPARE(person.name(), QStringLiteral("x"));

    // A lone contact delivered late joins, but its person URI stays what it was.
    m_plain->addContact(QStringLiteral("plain:y"), {{AbstractContact::NameProperty, QStringLiteral("y")}});
    QCOMPARE(loneChanged.count(), 1);
    QCOMPARE(lone.contactUris(), QStringList{QStringLiteral("plain:y")});
    QCOMPARE(lone.name(), QStringLiteral("y"));
    QVERIFY(lone.personUri().isEmpty());

    // Merges made afterwards are followed too.
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("orvel://1"), QStringLiteral("plain:c")}), QStringLiteral("orvel://1"));
    QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("plain:c"), QStringLiteral("plain:x")}));
    QCOMPARE(changed.count(), 4);
}

// The lists in "stored" are merged before the PersonData exists. After that a row either merges,
// when "merge" has ids, or unmerges the id in "unmerge".
void PersonDataTest::followsMergesAndUnmerges_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QStringList>("merge");
    QTest::addColumn<QString>("unmerge");
    QTest::addColumn<QString>("personUri");
    QTest::addColumn<QStringList>("contactUris");

    const QString a = QStringLiteral("plain:a");
    const QString b = QStringLiteral("plain:b");
    const QString c = QStringLiteral("plain:c");
    const QString one = QStringLiteral("orvel://1");
    const QString two = QStringLiteral("orvel://2");
    const QList<QStringList> none;
    const QList<QStringList> ab{{a, b}};
    // Person 1 of a and b, person 2 of c and an undelivered contact.
    const QList<QStringList> abAndC{{a, b}, {c, QStringLiteral("plain:x")}};

    QTest::newRow("lone contact merged") << a << none << QStringList{a, b} << QString() << one << QStringList{a, b};
    QTest::newRow("person takes a contact") << one << ab << QStringList{one, c} << QString() << one << QStringList{a, b, c};
    QTest::newRow("contact unmerged") << one << ab << QStringList() << b << one << QStringList{a};
    // A PersonData made for a person URI keeps that URI even when the person has lost its
    // contacts.
    QTest::newRow("person dissolved") << one << ab << QStringList() << one << one << QStringList();
    // Made for a contact instead, the object falls back to that contact alone, under the contact's
    // own URI.
    QTest::newRow("its contact's person dissolved") << a << ab << QStringList() << one << a << QStringList{a};
    QTest::newRow("its contact's person merged into another") << a << abAndC << QStringList{two, one} << QString() << two << QStringList{a, b, c};
    QTest::newRow("person merged into another") << one << abAndC << QStringList{two, one} << QString() << one << QStringList();
}

void PersonDataTest::followsMergesAndUnmerges()
{
    QFETCH(QString, id);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QStringList, merge);
    QFETCH(QString, unmerge);
    QFETCH(QString, personUri);
    QFETCH(QStringList, contactUris);

    PersonManager *const manager = PersonManager::instance();
    for (const QStringList &ids : qAsConst(stored)) {
        QVERIFY(!manager->mergeContacts(ids).isNull());
    }
    PersonData person(id);
    QSignalSpy changed(&person, &PersonData::dataChanged);
    // Has no part in any of the rows, so the count of 0 at the end shows that a merge does not
    // wake unrelated objects.
    PersonData bystander(QStringLiteral("edit:elsewhere"));
    QSignalSpy bystanderChanged(&bystander, &PersonData::dataChanged);

    if (!merge.isEmpty()) {
        QVERIFY(!manager->mergeContacts(merge).isNull());
    } else {
        QVERIFY(manager->unmergeContact(unmerge));
    }
    QCOMPARE(person.personUri(), personUri);
    QCOMPARE(person.contactUris(), contactUris);
    // Asks for at least one signal and no exact number, since a merge of several contacts may be
    // heard contact by contact.
    QVERIFY(changed.count() >= 1);
    // The same object as a new one made for the identifier now.
    const PersonData fresh(id);
    QCOMPARE(person.personUri(), fresh.personUri());
    QCOMPARE(person.contactUris(), fresh.contactUris());
    QCOMPARE(person.name(), fresh.name());
    QCOMPARE(bystanderChanged.count(), 0);
}

// The store puts another object under the same URI. A PersonData that held on to the old one would
// still say "c", and one that treated the swap as a removal and an arrival would emit twice.
void PersonDataTest::showsReplacedContactObjects()
{
    PersonData person(QStringLiteral("plain:c"));
    QSignalSpy changed(&person, &PersonData::dataChanged);
    QVERIFY(m_plain->replaceContact(QStringLiteral("plain:c"), {{AbstractContact::NameProperty, QStringLiteral("new c")}}));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(person.name(), QStringLiteral("new c"));
}

void PersonDataTest::hearsASourceInAnotherThreadInItsOwn()
{
    QThread worker;
    // Declared after the thread and so destroyed before it. It lives in the worker and serves as
    // the address for calls that are to run there.
    QObject workerContext;
    workerContext.moveToThread(&worker);
    // The source's all-contacts monitor is made by the first person asking for it.
    m_plain->setMonitorThread(&worker);
    worker.start();
    {
        const PersonData person(QStringLiteral("plain:far"));
        QThread *heardIn = nullptr;
        // There is no context object in this connection, so the lambda runs directly in whichever
        // thread emits dataChanged, and that thread is what it records.
        connect(&person, &PersonData::dataChanged, [&heardIn] {
            heardIn = QThread::currentThread();
        });
        QSignalSpy changed(&person, &PersonData::dataChanged);
        TestContactStore *const store = m_plain;
        // The context object lives in the worker, so the call is queued and addContact runs there,
        // not here.
        QMetaObject::invokeMethod(&workerContext, [store] {
            store->addContact(QStringLiteral("plain:far"), {{AbstractContact::NameProperty, QStringLiteral("far")}});
        });
        // Runs this thread's event loop until the signal comes. The change has to cross over
        // through that loop, so it cannot be emitted before the waiting starts.
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(heardIn, QThread::currentThread());
        QCOMPARE(person.name(), QStringLiteral("far"));
        // The monitor in the worker goes with the person; its thread must be idle by then.
        worker.quit();
        QVERIFY(worker.wait());
    }
}

void PersonDataTest::readsProperties()
{
    m_plain->addContact(QStringLiteral("plain:p"),
                        {{AbstractContact::NameProperty, QStringLiteral("P")},
                         {AbstractContact::EmailProperty, QStringLiteral("p@x")},
                         {AbstractContact::PresenceProperty, QStringLiteral("away")},
                         {AbstractContact::PictureProperty, QUrl(QStringLiteral("file:///nowhere/p.png"))},
                         {AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("p@x"), QStringLiteral("q@x")}},
                         {AbstractContact::GroupsProperty, QStringList{QStringLiteral("work"), QStringLiteral("family")}},
                         {QStringLiteral("nickname"), QStringLiteral("pp")}});
    // Has no name, email or presence, so the single values must come from plain:p. Its emails are
    // a QVariantList where plain:p has a QStringList; both forms have to be read.
    m_plain->addContact(QStringLiteral("plain:q"),
                        {{AbstractContact::AllEmailsProperty, QVariantList{QStringLiteral("q@x"), QStringLiteral("r@x")}},
                         {AbstractContact::GroupsProperty, QStringList{QStringLiteral("family"), QStringLiteral("club")}}});
    const QString personUri = PersonManager::instance()->mergeContacts({QStringLiteral("plain:p"), QStringLiteral("plain:q")});
    const PersonData person(personUri);

    QCOMPARE(person.name(), QStringLiteral("P"));
    QCOMPARE(person.email(), QStringLiteral("p@x"));
    QCOMPARE(person.presence(), QStringLiteral("away"));
    QCOMPARE(person.pictureUrl(), QUrl(QStringLiteral("file:///nowhere/p.png")));
    // Lists are joined without duplicates in the order met: p@x, q@x and then q@x, r@x give three
    // entries. The groups below show that nothing is sorted, since "work" stays before "family".
    QCOMPARE(person.allEmails(), (QStringList{QStringLiteral("p@x"), QStringLiteral("q@x"), QStringLiteral("r@x")}));
    QCOMPARE(person.groups(), (QStringList{QStringLiteral("work"), QStringLiteral("family"), QStringLiteral("club")}));
    QCOMPARE(person.contactCustomProperty(QStringLiteral("nickname")), QVariant(QStringLiteral("pp")));
    QVERIFY(!person.contactCustomProperty(QStringLiteral("unknown")).isValid());
}

// The plain presence "available" leaves the icon at user-offline; it is the telepathy-presence key
// that turns it into user-busy.
void PersonDataTest::presenceIconFollowsItsOwnKey()
{
    m_plain->addContact(QStringLiteral("plain:p"), {{AbstractContact::PresenceProperty, QStringLiteral("available")}});
    const PersonData person(QStringLiteral("plain:p"));
    QCOMPARE(person.presenceIconName(), QStringLiteral("user-offline"));
    QVERIFY(m_plain->changeContact(QStringLiteral("plain:p"), {{QStringLiteral("telepathy-presence"), QStringLiteral("busy")}}));
    QCOMPARE(person.presenceIconName(), QStringLiteral("user-busy"));
}

// "editable" is what isEditable answers, "written" whether a write succeeds. The locked key
// separates the two: the person is editable, yet its source refuses that one key.
void PersonDataTest::editsOnlyASingleEditableContact_data()
{
    QTest::addColumn<QStringList>("contacts");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("written");

    QTest::newRow("one editable contact") << QStringList{QStringLiteral("edit:a")} << QStringLiteral("nickname") << true << true;
    QTest::newRow("a key the source refuses") << QStringList{QStringLiteral("edit:a")} << QStringLiteral("locked") << true << false;
    QTest::newRow("one plain contact") << QStringList{QStringLiteral("plain:a")} << QStringLiteral("nickname") << false << false;
    QTest::newRow("two editable contacts") << QStringList{QStringLiteral("edit:a"), QStringLiteral("edit:b")} << QStringLiteral("nickname") << false << false;
}

void PersonDataTest::editsOnlyASingleEditableContact()
{
    QFETCH(QStringList, contacts);
    QFETCH(QString, key);
    QFETCH(bool, editable);
    QFETCH(bool, written);

    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b")}) {
        m_editable->addContact(QStringLiteral("edit:") + name, {{QStringLiteral("readOnlyKeys"), QStringList{QStringLiteral("locked")}}});
    }
    // A single contact is named by its own URI, because mergeContacts given one id merges nothing
    // and returns a null string.
    const QString id = contacts.size() > 1 ? PersonManager::instance()->mergeContacts(contacts) : contacts.first();
    PersonData person(id);
    QCOMPARE(person.isEditable(), editable);
    QCOMPARE(person.setContactCustomProperty(key, QStringLiteral("new")), written);
    // Reads the value back, so a refused write must leave no trace and an accepted one must be
    // visible at once.
    QCOMPARE(person.contactCustomProperty(key) == QVariant(QStringLiteral("new")), written);
}

void PersonDataTest::metaObjectInterface()
{
    const QMetaObject &meta = PersonData::staticMetaObject;
    QCOMPARE(meta.className(), "Orvel::PersonData");
    QStringList methods;
    // Starting at the offset skips what QObject declares. The order is compared too: signals come
    // first, then slots, then invokable methods.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        methods.append(QString::fromLatin1(meta.method(i).methodSignature()));
    }
    QCOMPARE(methods, (QStringList{QStringLiteral("dataChanged()"), QStringLiteral("onContactChanged()"),
                                   QStringLiteral("contactCustomProperty(QString)"), QStringLiteral("setContactCustomProperty(QString,QVariant)")}));
    QCOMPARE(meta.method(meta.indexOfSlot("onContactChanged()")).access(), QMetaMethod::Private);
    QStringList properties;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY(!property.isWritable());
        // Constant properties get a suffix, so "isEditable constant" below checks the name and the
        // flag in one string.
        properties.append(QString::fromLatin1(property.name()) + (property.isConstant() ? QStringLiteral(" constant") : QString()));
    }
    QCOMPARE(properties, (QStringList{QStringLiteral("name"), QStringLiteral("photo"), QStringLiteral("presenceIconName"), QStringLiteral("isEditable constant")}));
}

QTEST_MAIN(PersonDataTest)

#include "tst_persondata.moc"
