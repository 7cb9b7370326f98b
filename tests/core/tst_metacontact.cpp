// SPDX-License-Identifier: LGPL-2.1-or-later
#include "metacontact.h"

#include "testcontact.h"
#include "testmessagelog.h"

#include <QTest>

using namespace Orvel;

// Pins down how a MetaContact gathers the contacts of one person and answers for them through its
// person contact. The helpers build contacts that know one property, or none when the value is
// invalid; the tests put them into a person by constructor or insertContact() and then look at
// positions, members and answers. With a single member the person contact is that member itself,
// with several it is a separate object that combines their answers. Members are ordered by contact
// URI, and the changing calls return the position concerned, or -1 if nothing was changed. The
// tests share no state.
static AbstractContact::Ptr contactWith(const QString &key, const QVariant &value)
{
    QVariantMap properties;
    if (value.isValid()) {
        properties.insert(key, value);
    }
    return AbstractContact::Ptr(new TestContact(properties));
}

// Contacts that differ only in their name, so the name a person gives shows which member answered.
static AbstractContact::Ptr namedContact(const QString &name)
{
    return contactWith(AbstractContact::NameProperty, name);
}

class MetaContactTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void emptyPersonAnswersNothing();
    void singleContactStandsForItself();
    void personContactMergesAnswers_data();
    void personContactMergesAnswers();
    void mapConstructorOrdersByContactUri();
    void duplicateInsertChangesNothing();
    void nullContactIsRefused();
    void removingMembersRebuildsPersonContact();
    void updateReportsPositionAndTakesNewObject();
    void copiesAreIndependent();
};

void MetaContactTest::emptyPersonAnswersNothing()
{
    const MetaContact person;
    QVERIFY(!person.isValid());
    // Null, not merely empty: a person without members has no URI at all.
    QVERIFY(person.personUri().isNull());
    // The person contact exists even without members, so it can be asked for properties without a
    // null check.
    QVERIFY(person.personContact());
    QVERIFY(!person.personContact()->customProperty(AbstractContact::NameProperty).isValid());
    // Unlike the name, a list property is answered with a valid, empty list when nobody
    // contributes to it.
    const QVariant emails = person.personContact()->customProperty(AbstractContact::AllEmailsProperty);
    QVERIFY(emails.isValid());
    QVERIFY(emails.toList().isEmpty());
}

void MetaContactTest::singleContactStandsForItself()
{
    const AbstractContact::Ptr contact = contactWith(AbstractContact::AllEmailsProperty, QStringList{QStringLiteral("a@x")});
    const MetaContact person(QStringLiteral("src:a"), contact);
    QVERIFY(person.isValid());
    QCOMPARE(person.personUri(), QStringLiteral("src:a"));
    // The very same object, with nothing merged or wrapped in between.
    QCOMPARE(person.personContact(), contact);
    // Answered by the contact itself, not rewrapped into a variant list.
    QCOMPARE(person.personContact()->customProperty(AbstractContact::AllEmailsProperty), QVariant(QStringList{QStringLiteral("a@x")}));
}

void MetaContactTest::personContactMergesAnswers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("second");
    QTest::addColumn<QVariant>("expected");

    const QString name = AbstractContact::NameProperty;
    const QString emails = AbstractContact::AllEmailsProperty;
    // For a plain key the first member with a valid answer decides, in the order of the contact
    // URIs.
    QTest::newRow("a missing answer gives way") << name << QVariant() << QVariant(QStringLiteral("Bob")) << QVariant(QStringLiteral("Bob"));
    // QVariant(QString()) is valid although its string is null. Only an invalid variant counts as
    // a missing answer, so Bob is not reached.
    QTest::newRow("a valid empty answer wins") << name << QVariant(QString()) << QVariant(QStringLiteral("Bob")) << QVariant(QString());
    QTest::newRow("nobody knows the key") << name << QVariant() << QVariant() << QVariant();
    // The first list [x1] is followed by the second [x1, x2], giving [x1, x1, x2]; removing
    // duplicates is left to the reader of the list.
    QTest::newRow("lists are concatenated, duplicates kept")
        << emails << QVariant(QStringList{QStringLiteral("x1")}) << QVariant(QStringList{QStringLiteral("x1"), QStringLiteral("x2")})
        << QVariant(QVariantList{QStringLiteral("x1"), QStringLiteral("x1"), QStringLiteral("x2")});
    // Whichever list type the members use, the combined answer is a QVariantList.
    QTest::newRow("string and variant lists read alike")
        << emails << QVariant(QStringList{QStringLiteral("a")}) << QVariant(QVariantList{QStringLiteral("b")})
        << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("a missing list is skipped") << emails << QVariant() << QVariant(QStringList{QStringLiteral("b")})
                                               << QVariant(QVariantList{QStringLiteral("b")});
    // An empty list, not an invalid variant, as for a person without members.
    QTest::newRow("no member has the list") << emails << QVariant() << QVariant() << QVariant(QVariantList());
    // Handled as a plain key: the first member's answer comes back unchanged, a QStringList with a
    // alone, not a variant list of a and b.
    QTest::newRow("All- with a capital is no list key")
        << QStringLiteral("All-email") << QVariant(QStringList{QStringLiteral("a")}) << QVariant(QStringList{QStringLiteral("b")})
        << QVariant(QStringList{QStringLiteral("a")});
}

void MetaContactTest::personContactMergesAnswers()
{
    QFETCH(QString, key);
    QFETCH(QVariant, first);
    QFETCH(QVariant, second);
    QFETCH(QVariant, expected);

    // The map type is spelled out because a bare {} could also stand for a null contact pointer
    // and so for the other constructor. The person starts with a URI but no members.
    MetaContact person(QStringLiteral("orvel://1"), QMap<QString, AbstractContact::Ptr>{});
    QCOMPARE(person.insertContact(QStringLiteral("src:1"), contactWith(key, first)), 0);
    // The second member turns the person contact into a combining one; with src:1 alone the
    // contact itself would answer.
    QCOMPARE(person.insertContact(QStringLiteral("src:2"), contactWith(key, second)), 1);

    const QVariant answer = person.personContact()->customProperty(key);
    // Several rows differ only in whether there is an answer at all, so validity is compared on
    // its own before the value.
    QCOMPARE(answer.isValid(), expected.isValid());
    QCOMPARE(answer, expected);
}

void MetaContactTest::mapConstructorOrdersByContactUri()
{
    const AbstractContact::Ptr a = namedContact(QStringLiteral("A"));
    const AbstractContact::Ptr b = namedContact(QStringLiteral("B"));
    // Passed with src:b first on purpose: the order that counts is that of the keys, which puts
    // src:a at position 0.
    const MetaContact person(QStringLiteral("orvel://4"), {{QStringLiteral("src:b"), b}, {QStringLiteral("src:a"), a}});
    QCOMPARE(person.personUri(), QStringLiteral("orvel://4"));
    QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("src:a"), QStringLiteral("src:b")}));
    QCOMPARE(person.contacts(), (AbstractContact::List{a, b}));
    QCOMPARE(person.contact(QStringLiteral("src:b")), b);
    // An unknown URI gives a null pointer here and -1 from indexOfContact().
    QVERIFY(!person.contact(QStringLiteral("src:c")));
    // Members by position, as the model reads them.
    QCOMPARE(person.contactCount(), 2);
    QCOMPARE(person.contactUri(1), QStringLiteral("src:b"));
    QCOMPARE(person.contactAt(0), a);
    QCOMPARE(person.indexOfContact(QStringLiteral("src:b")), 1);
    QCOMPARE(person.indexOfContact(QStringLiteral("src:c")), -1);
}

void MetaContactTest::duplicateInsertChangesNothing()
{
    const AbstractContact::Ptr a = namedContact(QStringLiteral("A"));
    const AbstractContact::Ptr b = namedContact(QStringLiteral("B"));
    MetaContact person(QStringLiteral("orvel://1"), {{QStringLiteral("src:a"), a}, {QStringLiteral("src:b"), b}});
    // Kept to show further down that a refused insertion does not rebuild the person contact.
    const AbstractContact::Ptr personContact = person.personContact();

    const TestMessageLog log;
    // The object differs from the stored one, yet the URI alone decides: the first contact stays.
    // Exchanging an object is the task of updateContact().
    QCOMPARE(person.insertContact(QStringLiteral("src:a"), namedContact(QStringLiteral("other"))), -1);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("Inserting an already-present contact \"src:a\"")});
    QCOMPARE(person.contacts(), (AbstractContact::List{a, b}));
    QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("src:a"), QStringLiteral("src:b")}));
    QCOMPARE(person.personContact(), personContact);
}

void MetaContactTest::nullContactIsRefused()
{
    MetaContact person(QStringLiteral("src:a"), namedContact(QStringLiteral("A")));
    const AbstractContact::Ptr personContact = person.personContact();

    const TestMessageLog log;
    // Refused before it becomes a member, so neither the URI list nor the person contact changes.
    QCOMPARE(person.insertContact(QStringLiteral("src:b"), AbstractContact::Ptr()), -1);
    QCOMPARE(log.warnings().size(), 1);
    QCOMPARE(person.contactUris(), QStringList{QStringLiteral("src:a")});
    QCOMPARE(person.personContact(), personContact);

    // The person contact of a person built from a null contact still answers.
    const MetaContact empty(QStringLiteral("src:c"), AbstractContact::Ptr());
    // A null contact adds no member, so the person is as invalid as one made without contacts,
    // whatever its URI.
    QVERIFY(!empty.isValid());
    QVERIFY(!empty.personContact()->customProperty(AbstractContact::NameProperty).isValid());
}

void MetaContactTest::removingMembersRebuildsPersonContact()
{
    const AbstractContact::Ptr a = namedContact(QStringLiteral("A"));
    const AbstractContact::Ptr b = namedContact(QStringLiteral("B"));
    MetaContact person(QStringLiteral("orvel://1"), {{QStringLiteral("src:a"), a}, {QStringLiteral("src:b"), b}});
    // With two members the person contact is an object of its own, which makes the change back to
    // a plain member visible below.
    QVERIFY(person.personContact() != a && person.personContact() != b);

    const TestMessageLog log;
    // Removing an unknown contact is no error and logs nothing, while updating one does log a
    // warning.
    QCOMPARE(person.removeContact(QStringLiteral("src:x")), -1);
    QVERIFY(log.warnings().isEmpty());

    QCOMPARE(person.removeContact(QStringLiteral("src:a")), 0);
    // One member is left, so it stands for the person directly again.
    QCOMPARE(person.personContact(), b);
    // Position 0, not 1: src:b moved up when src:a was removed.
    QCOMPARE(person.removeContact(QStringLiteral("src:b")), 0);
    QVERIFY(!person.isValid());
    QVERIFY(person.personContact());
    QVERIFY(!person.personContact()->customProperty(AbstractContact::NameProperty).isValid());
}

void MetaContactTest::updateReportsPositionAndTakesNewObject()
{
    const AbstractContact::Ptr a = namedContact(QStringLiteral("A"));
    const AbstractContact::Ptr b = namedContact(QStringLiteral("B"));
    MetaContact person(QStringLiteral("orvel://1"), {{QStringLiteral("src:a"), a}, {QStringLiteral("src:b"), b}});
    const AbstractContact::Ptr proxy = person.personContact();

    // The same object changed in place: nothing to rebuild.
    QCOMPARE(person.updateContact(QStringLiteral("src:b"), b), 1);
    // The person contact refers to the same member objects, so it already shows a change made
    // inside one of them and can be kept.
    QCOMPARE(person.personContact(), proxy);

    // A new object for a member replaces the old one, so its new data shows.
    const AbstractContact::Ptr newA = namedContact(QStringLiteral("A2"));
    QCOMPARE(person.updateContact(QStringLiteral("src:a"), newA), 0);
    QCOMPARE(person.contact(QStringLiteral("src:a")), newA);
    // src:a is the first member, so its new name A2 wins over B. Had the person contact kept the
    // old object, the answer would still be A.
    QCOMPARE(person.personContact()->customProperty(AbstractContact::NameProperty), QVariant(QStringLiteral("A2")));

    const TestMessageLog log;
    QCOMPARE(person.updateContact(QStringLiteral("src:x"), a), -1);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("contact not part of the metacontact")});
    QCOMPARE(person.contactUris(), (QStringList{QStringLiteral("src:a"), QStringLiteral("src:b")}));
}

void MetaContactTest::copiesAreIndependent()
{
    const AbstractContact::Ptr a = namedContact(QStringLiteral("A"));
    const MetaContact original(QStringLiteral("src:a"), a);
    // The insertion below must give the copy data of its own; the original keeps its single member
    // and with it the contact itself as person contact.
    MetaContact copy = original;
    QCOMPARE(copy.insertContact(QStringLiteral("src:b"), namedContact(QStringLiteral("B"))), 1);
    QCOMPARE(copy.contactUris().size(), 2);
    QCOMPARE(original.contactUris(), QStringList{QStringLiteral("src:a")});
    QCOMPARE(original.personContact(), a);
    // Only the list of members is separate. The contact objects are shared between the copies.
    QCOMPARE(copy.contact(QStringLiteral("src:a")), a);

    // Replacing a member's object is a write as well.
    MetaContact replaced = original;
    QCOMPARE(replaced.updateContact(QStringLiteral("src:a"), namedContact(QStringLiteral("A2"))), 0);
    QCOMPARE(original.contact(QStringLiteral("src:a")), a);
    QCOMPARE(original.personContact(), a);
}

QTEST_GUILESS_MAIN(MetaContactTest)

#include "tst_metacontact.moc"
