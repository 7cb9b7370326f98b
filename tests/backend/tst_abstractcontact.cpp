// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeopleBackend/abstractcontact.h>
#include <LumoPeopleBackend/abstracteditablecontact.h>
#include "testcontact.h"

#include <QSequentialIterable>
#include <QStandardPaths>
#include <QTest>

using namespace Orvel;

namespace
{
/** An editable contact keeping its properties in memory. */
class TestEditableContact : public AbstractEditableContact
{
public:
    QVariant customProperty(const QString &key) const override
    {
        // A key that was not set gives an invalid QVariant, as in TestContact.
        return m_properties.value(key);
    }

    bool setCustomProperty(const QString &key, const QVariant &value) override
    {
        // Replaces an earlier value of the same key; any key is accepted, so the call reports
        // success every time.
        m_properties.insert(key, value);
        return true;
    }

private:
    QVariantMap m_properties;
};
}

// Checks what holders of contacts rely on: the property keys, the metatype names, passing pointers
// and lists through QVariant, shared ownership, and telling editable contacts by a cast. Qt Test
// runs the slots in the order declared here, and a slot with a _data() partner runs once per row
// that partner adds.
class AbstractContactTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void propertyKeys_data();
    void propertyKeys();
    void metaTypeNames_data();
    void metaTypeNames();
    void listIteratesThroughVariant();
    void lastReferenceDestroysContact();
    void listValuedPropertiesReadAlike_data();
    void listValuedPropertiesReadAlike();
    void editableByDynamicType_data();
    void editableByDynamicType();
};

void AbstractContactTest::initTestCase()
{
    // Points QStandardPaths at its test locations, so that paths looked up during the run are not
    // the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

// Each row spells the key out as a literal, so changing a constant's text fails here.
// GroupsProperty is list-valued although its constant, unlike the other two, has no "All" in its
// name.
void AbstractContactTest::propertyKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("listValued");

    QTest::newRow("name") << AbstractContact::NameProperty << "name" << false;
    QTest::newRow("email") << AbstractContact::EmailProperty << "email" << false;
    QTest::newRow("phone number") << AbstractContact::PhoneNumberProperty << "phoneNumber" << false;
    QTest::newRow("all phone numbers") << AbstractContact::AllPhoneNumbersProperty << "all-phoneNumber" << true;
    QTest::newRow("presence") << AbstractContact::PresenceProperty << "presence" << false;
    QTest::newRow("all emails") << AbstractContact::AllEmailsProperty << "all-email" << true;
    QTest::newRow("picture") << AbstractContact::PictureProperty << "picture" << false;
    QTest::newRow("vcard") << AbstractContact::VCardProperty << "vcard" << false;
    QTest::newRow("groups") << AbstractContact::GroupsProperty << "all-groups" << true;
}

// The keys are plain texts shared with every data source; list-valued ones carry the prefix
// that aggregation relies on.
void AbstractContactTest::propertyKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(bool, listValued);

    QCOMPARE(key, text);
    // Holds in both directions: "all-email" must have the prefix, and "email" must not.
    QCOMPARE(key.startsWith(QLatin1String("all-")), listValued);
}

void AbstractContactTest::metaTypeNames_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("typeName");

    // A null pointer and an empty list are enough, since only the type of the value is examined.
    QTest::newRow("contact pointer") << QVariant::fromValue(AbstractContact::Ptr()) << QByteArray("Orvel::AbstractContact::Ptr");
    QTest::newRow("contact list") << QVariant::fromValue(AbstractContact::List()) << QByteArray("Orvel::AbstractContact::List");
}

void AbstractContactTest::metaTypeNames()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, typeName);

    // Ids from QMetaType::User upwards belong to types registered by libraries and applications,
    // so this rules out a built-in type.
    QVERIFY(value.userType() >= QMetaType::User);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 names the type by its template and knows the declared name as an alias only.
    QCOMPARE(QByteArray(QMetaType::typeName(value.userType())), typeName);
#endif
    // Lookup by name also finds aliases, so unlike the comparison above it holds in Qt 6 as well.
    QCOMPARE(QMetaType::type(typeName), value.userType());
}

void AbstractContactTest::listIteratesThroughVariant()
{
    // The null pointer in the middle must come through as an element of its own, neither dropped
    // nor ending the iteration.
    const AbstractContact::List contacts{TestContact::named(QStringLiteral("Ann")), AbstractContact::Ptr(), TestContact::named(QStringLiteral("Bob"))};
    const QVariant variant = QVariant::fromValue(contacts);

    QVERIFY(variant.canConvert<QVariantList>());
    const QSequentialIterable iterable = variant.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 3);

    QStringList names;
    QList<int> types;
    for (const QVariant &item : iterable) {
        // Each item must hold the pointer type itself, also where the pointer is null, or value()
        // below could not be trusted to tell a null contact from a failed conversion.
        types << item.userType();
        names << TestContact::nameOf(item.value<AbstractContact::Ptr>());
    }
    const int ptrType = qMetaTypeId<AbstractContact::Ptr>();
    QCOMPARE(types, QList<int>({ptrType, ptrType, ptrType}));
    QCOMPARE(names, QStringList({QStringLiteral("Ann"), QString(), QStringLiteral("Bob")}));
    // Compares pointers, not names: the item must refer to the same contact object rather than to
    // a copy.
    QCOMPARE(iterable.at(0).value<AbstractContact::Ptr>(), contacts.first());
}

void AbstractContactTest::lastReferenceDestroysContact()
{
    QAtomicInt destroyed;
    AbstractContact::Ptr contact = TestContact::named(QStringLiteral("Ann"), &destroyed);
    // The count is a member of the contact itself, so every pointer to it shares this one number.
    QCOMPARE(contact->ref.loadRelaxed(), 1);

    QVariant inVariant = QVariant::fromValue(contact);
    AbstractContact::List inList{contact};
    // Two references remain, one in the variant and one in the list, so nothing may be destroyed
    // yet.
    contact.reset();
    QCOMPARE(destroyed.loadRelaxed(), 0);

    inList.clear();
    QCOMPARE(destroyed.loadRelaxed(), 0);
    // The temporary pointer taken out of the variant is gone by the end of this statement, leaving
    // the variant as the only holder.
    QCOMPARE(TestContact::nameOf(inVariant.value<AbstractContact::Ptr>()), QStringLiteral("Ann"));

    // Overwriting the variant drops the last reference; the destructor then raises the counter
    // from 0 to 1.
    inVariant = QVariant();
    QCOMPARE(destroyed.loadRelaxed(), 1);
}

void AbstractContactTest::listValuedPropertiesReadAlike_data()
{
    QTest::addColumn<QVariant>("answer");

    const QString first = QStringLiteral("ann@example.org");
    const QString second = QStringLiteral("ann@work.example.org");
    // The same two addresses are stored once as a QStringList and once as a QVariantList; a reader
    // must not need to know which one a contact returned.
    QTest::newRow("string list") << QVariant(QStringList{first, second});
    QTest::newRow("variant list") << QVariant(QVariantList{first, second});
}

void AbstractContactTest::listValuedPropertiesReadAlike()
{
    QFETCH(QVariant, answer);

    const AbstractContact::Ptr contact(new TestContact({{AbstractContact::AllEmailsProperty, answer}}));
    // Reads by the literal key although the value was stored under the constant, so both must be
    // the same text.
    const QVariant value = contact->customProperty(QStringLiteral("all-email"));

    QVERIFY(value.canConvert<QVariantList>());
    QCOMPARE(value.toList().size(), 2);
    QCOMPARE(value.toStringList(), QStringList({QStringLiteral("ann@example.org"), QStringLiteral("ann@work.example.org")}));
}

void AbstractContactTest::editableByDynamicType_data()
{
    QTest::addColumn<AbstractContact::Ptr>("contact");
    QTest::addColumn<bool>("editable");

    QTest::newRow("read-only contact") << AbstractContact::Ptr(new TestContact({})) << false;
    QTest::newRow("editable contact") << AbstractContact::Ptr(new TestEditableContact) << true;
}

void AbstractContactTest::editableByDynamicType()
{
    QFETCH(AbstractContact::Ptr, contact);
    QFETCH(bool, editable);

    // The cast works on the raw pointer and takes no reference; the contact lives on because the
    // fetched pointer still holds it.
    auto *editableContact = dynamic_cast<AbstractEditableContact *>(contact.data());
    QCOMPARE(editableContact != nullptr, editable);
    if (editableContact) {
        QVERIFY(editableContact->setCustomProperty(AbstractContact::NameProperty, QStringLiteral("Ann")));
        // Reads back through the base pointer: the change made through the editable interface must
        // show in the same object.
        QCOMPARE(TestContact::nameOf(contact), QStringLiteral("Ann"));
    }
}

// Runs with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(AbstractContactTest)

#include "tst_abstractcontact.moc"
