// SPDX-License-Identifier: LGPL-2.1-or-later
#include "declarativepersondata.h"

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QMetaProperty>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Orvel;

namespace
{
const QString s_avatarPrefix = QStringLiteral("image://orvel-avatar/");

// The names of the object's signals, in the order they came.
class SignalRecorder
{
public:
    // The lambdas hold this recorder's address and the connections last as long as data, so a
    // recorder must stay where it was built. The tests declare it after data and read its list
    // while both are alive.
    explicit SignalRecorder(DeclarativePersonData *data)
    {
        QObject::connect(data, &DeclarativePersonData::personChanged, [this] {
            signals_.append(QStringLiteral("person"));
        });
        QObject::connect(data, &DeclarativePersonData::photoImageProviderUriChanged, [this] {
            signals_.append(QStringLiteral("photo"));
        });
    }
    QStringList signals_;
};
}

class DeclarativePersonDataTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void followsThePersonItIsGiven_data();
    void followsThePersonItIsGiven();
    void settingTheSameUriChangesNothing();
    void quickSuccessionLeavesOnePerson();
    void changesOfThePersonRenewOnlyTheAvatar();
    void avatarUriIsDrawnAnewOnEveryRead_data();
    void avatarUriIsDrawnAnewOnEveryRead();
    void metaObjectInterface();

private:
    TestContactStore *m_store = nullptr;
    QTemporaryDir m_dir;
};

// Runs once before the tests, and the order matters: the database path is given ahead of the other
// call of instance(), plugin loading is off before the test source is set, and the contacts are in
// the store before the fetch is reported finished and the merge is made.
void DeclarativePersonDataTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    m_store = source->store();
    m_store->addContact(QStringLiteral("test:ann"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    m_store->addContact(QStringLiteral("test:ann2"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}});
    m_store->addContact(QStringLiteral("test:bob"), {{AbstractContact::NameProperty, QStringLiteral("Bob")}});
    m_store->finishInitialFetch(true);
    // Stored persons go first, because the merge below is expected to get the number 1.
    QVERIFY(dissolveStoredPersons());
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:ann"), QStringLiteral("test:ann2")}), QStringLiteral("orvel://1"));
}

void DeclarativePersonDataTest::followsThePersonItIsGiven_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("personUri");
    QTest::addColumn<QString>("name");

    QTest::newRow("person") << QString() << QStringLiteral("orvel://1") << QStringLiteral("orvel://1") << QStringLiteral("Ann");
    QTest::newRow("contact of a person") << QString() << QStringLiteral("test:ann2") << QStringLiteral("orvel://1") << QStringLiteral("Ann");
    QTest::newRow("lone contact") << QString() << QStringLiteral("test:bob") << QStringLiteral("test:bob") << QStringLiteral("Bob");
    QTest::newRow("another person") << QStringLiteral("test:bob") << QStringLiteral("orvel://1") << QStringLiteral("orvel://1")
                                    << QStringLiteral("Ann");
    // A uri that can't be resolved still gives a PersonData, with an empty uri and name. Only an
    // empty uri gives no PersonData at all.
    QTest::newRow("garbage") << QStringLiteral("test:bob") << QStringLiteral(":: \\0 not a uri") << QString() << QString();
    QTest::newRow("contact of no source") << QString() << QStringLiteral("nosource:ann") << QString() << QString();
    QTest::newRow("empty after a person") << QStringLiteral("test:bob") << QString() << QString() << QString();
}

void DeclarativePersonDataTest::followsThePersonItIsGiven()
{
    QFETCH(QString, first);
    QFETCH(QString, uri);
    QFETCH(QString, personUri);
    QFETCH(QString, name);

    DeclarativePersonData data;
    data.setPersonUri(first);
    // Becomes null by itself when the PersonData is deleted. In rows with an empty first it is
    // null from the start.
    const QPointer<PersonData> earlier = data.person();
    const SignalRecorder recorder(&data);
    data.setPersonUri(uri);

    QCOMPARE(recorder.signals_, (QStringList{QStringLiteral("person"), QStringLiteral("photo")}));
    QCOMPARE(data.personUri(), uri);
    // No event loop has run since the change, so the earlier person must have been deleted
    // directly, not with deleteLater().
    QVERIFY(!earlier);
    QCOMPARE(data.person() != nullptr, !uri.isEmpty());
    QCOMPARE(data.findChildren<PersonData *>().size(), uri.isEmpty() ? 0 : 1);
    if (data.person()) {
        QCOMPARE(data.person()->parent(), &data);
        QCOMPARE(data.person()->personUri(), personUri);
        QCOMPARE(data.person()->name(), name);
    }
}

void DeclarativePersonDataTest::settingTheSameUriChangesNothing()
{
    DeclarativePersonData data;
    const SignalRecorder recorder(&data);
    // A new object already has an empty uri, so this is no change.
    data.setPersonUri(QString());
    QVERIFY(recorder.signals_.isEmpty());
    data.setPersonUri(QStringLiteral("orvel://1"));
    PersonData *const person = data.person();
    data.setPersonUri(QStringLiteral("orvel://1"));
    QCOMPARE(recorder.signals_, (QStringList{QStringLiteral("person"), QStringLiteral("photo")}));
    QCOMPARE(data.person(), person);
}

void DeclarativePersonDataTest::quickSuccessionLeavesOnePerson()
{
    DeclarativePersonData data;
    const SignalRecorder recorder(&data);
    const QStringList uris{QStringLiteral("orvel://1"), QStringLiteral("test:bob"), QString(), QStringLiteral("garbage"),
                           QStringLiteral("test:bob"), QStringLiteral("test:ann2")};
    QList<QPointer<PersonData>> persons;
    for (int round = 0; round < 100; ++round) {
        for (const QString &uri : uris) {
            data.setPersonUri(uri);
            persons.append(data.person());
        }
    }
    QCOMPARE(recorder.signals_.size(), 2 * 100 * uris.size());
    QCOMPARE(data.findChildren<PersonData *>(), QList<PersonData *>{data.person()});
    // The last entry is the person still in use. Entries for the empty uri are null from the start
    // and pass the loop as well.
    persons.removeLast();
    for (const QPointer<PersonData> &person : qAsConst(persons)) {
        QVERIFY(!person);
    }
    QCOMPARE(data.person()->name(), QStringLiteral("Ann"));
}

void DeclarativePersonDataTest::changesOfThePersonRenewOnlyTheAvatar()
{
    DeclarativePersonData data;
    data.setPersonUri(QStringLiteral("orvel://1"));
    const SignalRecorder recorder(&data);
    // The name stays the same, yet the store reports a change. The PersonData object isn't
    // replaced, so only the avatar uri has to be read again.
    QVERIFY(m_store->changeContact(QStringLiteral("test:ann2"), {{AbstractContact::NameProperty, QStringLiteral("Ann")}}));
    QCOMPARE(recorder.signals_, QStringList{QStringLiteral("photo")});
}

void DeclarativePersonDataTest::avatarUriIsDrawnAnewOnEveryRead_data()
{
    QTest::addColumn<QString>("uri");

    QTest::newRow("person") << QStringLiteral("orvel://1");
    QTest::newRow("contact") << QStringLiteral("test:bob");
    QTest::newRow("non-ASCII, from its UTF-8") << QStringLiteral("test:Zo\u00eb \U0001F600");
    QTest::newRow("none") << QString();
}

void DeclarativePersonDataTest::avatarUriIsDrawnAnewOnEveryRead()
{
    QFETCH(QString, uri);

    DeclarativePersonData data;
    data.setPersonUri(uri);
    // For test:bob the first group is dGVzdDpib2I= and the second a decimal number. With no uri
    // the first group is empty and the number still follows the #.
    const QRegularExpression form(QStringLiteral("^image://orvel-avatar/([A-Za-z0-9+/=]*)#([0-9]+)$"));
    QSet<QString> numbers;
    for (int read = 0; read < 3; ++read) {
        const QString avatar = data.property("photoImageProviderUri").toString();
        const QRegularExpressionMatch match = form.match(avatar);
        QVERIFY2(match.hasMatch(), qPrintable(avatar));
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(match.captured(1).toLatin1())), uri);
        // Decoding also accepts text without its padding, so the encoded form is compared too.
        QCOMPARE(match.captured(1).toLatin1(), uri.toUtf8().toBase64());
        // Fails for a number above 4294967295, which keeps it within 32 bits.
        bool isNumber = false;
        match.captured(2).toUInt(&isNumber);
        QVERIFY(isNumber);
        numbers.insert(match.captured(2));
    }
    // Three equal draws of 32 bits do not happen by chance.
    QVERIFY(numbers.size() > 1);
}

void DeclarativePersonDataTest::metaObjectInterface()
{
    const QMetaObject &meta = DeclarativePersonData::staticMetaObject;
    QCOMPARE(meta.className(), "DeclarativePersonData");
    const QMetaProperty uri = meta.property(meta.indexOfProperty("personUri"));
    QVERIFY(uri.isWritable());
    QCOMPARE(uri.notifySignal().name(), QByteArray("personChanged"));
    const QMetaProperty person = meta.property(meta.indexOfProperty("person"));
    QVERIFY(!person.isWritable());
    QCOMPARE(person.typeName(), "Orvel::PersonData*");
    QCOMPARE(person.notifySignal().name(), QByteArray("personChanged"));
    const QMetaProperty photo = meta.property(meta.indexOfProperty("photoImageProviderUri"));
    QVERIFY(!photo.isWritable());
    QCOMPARE(photo.notifySignal().name(), QByteArray("photoImageProviderUriChanged"));

    DeclarativePersonData data;
    // Goes through the property system, as QML does, without needing an engine.
    data.setProperty("personUri", QStringLiteral("test:bob"));
    const QVariant value = data.property("person");
    QCOMPARE(QMetaType::typeName(value.userType()), "Orvel::PersonData*");
    QCOMPARE(value.value<PersonData *>()->property("name").toString(), QStringLiteral("Bob"));
}

QTEST_MAIN(DeclarativePersonDataTest)

#include "tst_declarativepersondata.moc"
