// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>

#include <QImage>
#include <QResource>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace
{
// Checks the library's free functions for presence, person URIs and merging, and the avatar image
// built into it. initTestCase() opens the PersonManager instance on a database in a temporary
// directory, and the merge tests fetch it again without a path. They share its contents, so their
// order matters: the first merge expects person number 1, and the test after it expects that no
// person is left.
const QString s_avatarPath = QStringLiteral(":/org.vantor.orvel/pixmaps/dummy_avatar.png");
}

class GlobalTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void presence_data();
    void presence();
    void personUrisAreToldFromContactUris_data();
    void personUrisAreToldFromContactUris();
    void mergeAndUnmergeUseTheInstance();
    void singleIdMergesNothing();
    void unmergeOfUnstoredIdSucceeds();
    void placeholderAvatarIsCompiledIn();

private:
    // A member, so that the directory with the database lasts through all tests and is removed
    // with the test object.
    QTemporaryDir m_dir;
};

void GlobalTest::initTestCase()
{
    // Redirects the standard paths to test locations, so it comes before anything that might look
    // them up.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // The path is given here, once; the tests below call instance() without one and depend on this
    // having run.
    QVERIFY(PersonManager::instance(m_dir.filePath(QStringLiteral("persondb"))));
}

// The expected rank grows from available at 0 to unrecognised at 7.
void GlobalTest::presence_data()
{
    QTest::addColumn<QString>("presence");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("rank");

    QTest::newRow("available") << QStringLiteral("available") << QStringLiteral("user-online") << 0;
    // busy and dnd share both icon and rank, so sorting does not tell them apart.
    QTest::newRow("busy") << QStringLiteral("busy") << QStringLiteral("user-busy") << 1;
    QTest::newRow("dnd") << QStringLiteral("dnd") << QStringLiteral("user-busy") << 1;
    QTest::newRow("hidden") << QStringLiteral("hidden") << QStringLiteral("user-invisible") << 2;
    QTest::newRow("away") << QStringLiteral("away") << QStringLiteral("user-away") << 3;
    QTest::newRow("xa") << QStringLiteral("xa") << QStringLiteral("user-away-extended") << 4;
    // unknown, offline and unrecognised texts show the same icon but rank 5, 6 and 7, so the rank
    // cannot be derived from the icon.
    QTest::newRow("unknown") << QStringLiteral("unknown") << QStringLiteral("user-offline") << 5;
    QTest::newRow("offline") << QStringLiteral("offline") << QStringLiteral("user-offline") << 6;
    QTest::newRow("empty") << QString() << QStringLiteral("user-offline") << 7;
    // Texts are compared exactly: a capital letter or a leading blank makes a known presence an
    // unrecognised one.
    QTest::newRow("other case") << QStringLiteral("Available") << QStringLiteral("user-offline") << 7;
    QTest::newRow("padded") << QStringLiteral(" away") << QStringLiteral("user-offline") << 7;
    QTest::newRow("unrecognised") << QStringLiteral("chatty") << QStringLiteral("user-offline") << 7;
}

void GlobalTest::presence()
{
    QFETCH(QString, presence);
    QFETCH(QString, icon);
    QFETCH(int, rank);
    QCOMPARE(Orvel::iconNameForPresenceString(presence), icon);
    QCOMPARE(Orvel::presenceSortPriority(presence), rank);
}

void GlobalTest::personUrisAreToldFromContactUris_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("personUri");

    QTest::newRow("person") << QStringLiteral("orvel://12") << true;
    // The prefix decides, even when the number names no person.
    QTest::newRow("prefix alone") << QStringLiteral("orvel://") << true;
    QTest::newRow("malformed number") << QStringLiteral("orvel://007") << true;
    // The prefix counts only in lower case, with both slashes and at the very start, as this row
    // and the next two show.
    QTest::newRow("other case") << QStringLiteral("Orvel://12") << false;
    QTest::newRow("one slash") << QStringLiteral("orvel:/12") << false;
    QTest::newRow("prefix inside") << QStringLiteral("vcard:orvel://12") << false;
    QTest::newRow("contact") << QStringLiteral("vcard:///home/ada/contacts/ada.vcf") << false;
    QTest::newRow("empty") << QString() << false;
}

void GlobalTest::personUrisAreToldFromContactUris()
{
    QFETCH(QString, id);
    QFETCH(bool, personUri);
    QCOMPARE(Orvel::isPersonUri(id), personUri);
}

void GlobalTest::mergeAndUnmergeUseTheInstance()
{
    PersonManager *const instance = PersonManager::instance();
    // A spy records only what is emitted after its creation, so both stand before the merge.
    QSignalSpy added(instance, &PersonManager::contactAddedToPerson);
    QSignalSpy removed(instance, &PersonManager::contactRemovedFromPerson);

    const QString person = Orvel::mergeContacts({QStringLiteral("a:1"), QStringLiteral("a:2")});
    // Holds only while no earlier test has stored a person in this database.
    QCOMPARE(person, QStringLiteral("orvel://1"));
    QCOMPARE(instance->contactsForPersonUri(person), (QStringList{QStringLiteral("a:1"), QStringLiteral("a:2")}));
    // One signal for each contact, in the order the ids were given, with the person's URI as
    // second argument.
    QCOMPARE(added, (QList<QList<QVariant>>{{QStringLiteral("a:1"), person}, {QStringLiteral("a:2"), person}}));

    // Given a person's URI, the call takes out all of its contacts, with one signal for each. The
    // person itself then disappears, as the last check shows.
    QVERIFY(Orvel::unmergeContact(person));
    QCOMPARE(removed, (QList<QList<QVariant>>{{QStringLiteral("a:1")}, {QStringLiteral("a:2")}}));
    QVERIFY(instance->allPersons().isEmpty());
}

void GlobalTest::singleIdMergesNothing()
{
    PersonManager *const instance = PersonManager::instance();
    QSignalSpy added(instance, &PersonManager::contactAddedToPerson);
    // One contact has nothing to be merged with: the result is a null string, no person is stored
    // and no signal is sent.
    QVERIFY(Orvel::mergeContacts({QStringLiteral("a:1")}).isNull());
    QVERIFY(instance->allPersons().isEmpty());
    QCOMPARE(added.count(), 0);
}

void GlobalTest::unmergeOfUnstoredIdSucceeds()
{
    QSignalSpy removed(PersonManager::instance(), &PersonManager::contactRemovedFromPerson);
    QVERIFY(Orvel::unmergeContact(QStringLiteral("nowhere:1")));
    // The signal comes even though the id was never stored, so a receiver cannot conclude from it
    // that a person has lost a contact.
    QCOMPARE(removed, QList<QList<QVariant>>{{QStringLiteral("nowhere:1")}});
}

void GlobalTest::placeholderAvatarIsCompiledIn()
{
    // Registered when the library loaded: no model or other object is needed.
    const QResource resource(s_avatarPath);
    QVERIFY(resource.isValid());
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    const QByteArray png = resource.uncompressedData();

    // IHDR: width, height, bit depth 8, colour type 3 (palette), no interlace.
    QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // The chunk type follows the 8 bytes of signature and the 4 bytes of chunk length, hence
    // offset 12.
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    // PNG stores numbers with the high byte first: 0x012c is 256 + 44 = 300 for both sides. The
    // explicit length is needed because the text contains zero bytes, which would otherwise end
    // it.
    QCOMPARE(png.mid(16, 8), QByteArray("\0\0\x01\x2c\0\0\x01\x2c", 8));
    QCOMPARE(int(png.at(24)), 8);
    QCOMPARE(int(png.at(25)), 3);
    QCOMPARE(int(png.at(28)), 0);

    QImage image;
    QVERIFY(image.loadFromData(png, "PNG"));
    QCOMPARE(image.size(), QSize(300, 300));
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QVERIFY(image.colorCount() <= 32);
    // White head and shoulders on plain grey.
    const QRgb background = image.pixel(0, 0);
    QCOMPARE(qRed(background), qGreen(background));
    QCOMPARE(qGreen(background), qBlue(background));
    // Equal channels alone would also allow white, and then the figure could not be told from the
    // background.
    QVERIFY(qRed(background) < 255);
    QCOMPARE(image.pixel(299, 0), background);
    QCOMPARE(image.pixel(0, 299 - 120), background);
    QCOMPARE(image.pixel(150, 110), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(150, 290), qRgb(255, 255, 255));
    // Between the head at y = 110 and the shoulders at y = 290 the background shows through, so
    // the two are separate shapes.
    QCOMPARE(image.pixel(150, 180), background);
}

QTEST_GUILESS_MAIN(GlobalTest)

#include "tst_global.moc"
