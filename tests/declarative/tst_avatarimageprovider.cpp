// SPDX-License-Identifier: LGPL-2.1-or-later
#include "avatarimageprovider.h"
#include "declarativelogging.h"

#include <LumoPeople/avataruri.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include "storedpersons.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"
#include "testpicture.h"

#include <QColor>
#include <QImage>
#include <QLoggingCategory>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Orvel;

namespace
{
// Checks an image provider that hands QML the picture of a person, named by an id made of the
// person's URI in Base64, a # and further text. initTestCase() fills one store with contacts that
// each have a different kind of picture, and the tests share it without resetting it. They call
// requestPixmap() directly and look at the pixmap, the size reported back and the messages logged.
// Each contact picture has one plain colour, so a single pixel tells which picture was served.
const QColor s_wideColor(Qt::red);
const QColor s_fileColor(Qt::blue);
const QColor s_pixmapColor(Qt::green);

// Builds an id as the provider reads it. Taking bytes and not text lets a test encode a NUL or
// bytes that are no valid UTF-8; the suffix can be left empty or changed to get another id for the
// same person.
QString idFor(const QByteArray &bytes, const QString &suffix = QStringLiteral("#42"))
{
    return QString::fromLatin1(bytes.toBase64()) + suffix;
}

QString idFor(const QString &text)
{
    return idFor(text.toUtf8());
}

QImage filled(const QSize &size, const QColor &color)
{
    // A new QImage has undefined pixels until it is filled, so without the next step a colour
    // check would mean nothing.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}
}

class AvatarImageProviderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void debugMessagesAreOffByDefault();
    void servesPicturesOfPersons_data();
    void servesPicturesOfPersons();
    void scalesToTheRequestedSize_data();
    void scalesToTheRequestedSize();
    void servesTheUrisThatQmlIsGiven();
    void needsNoSizeToReportTo();
    void refusesPicturesTooLargeToDecode();
    void boundsLargePictures_data();
    void boundsLargePictures();
    void decodesAPictureOncePerSize();

private:
    QTemporaryDir m_dir;
};

void AvatarImageProviderTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("test"));
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});

    const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(filled(QSize(30, 30), s_fileColor).save(picture));
    // Opening a fifo for reading blocks until someone writes to it, so a provider that simply
    // opens the file would hang the test.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.png"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString name = AbstractContact::NameProperty;
    const QString photo = AbstractContact::PictureProperty;
    TestContactStore *const store = source->store();
    store->addContact(QStringLiteral("test:wide"), {{name, QStringLiteral("Wide")}, {photo, filled(QSize(40, 20), s_wideColor)}});
    store->addContact(QStringLiteral("test:file"), {{name, QStringLiteral("File")}, {photo, QUrl::fromLocalFile(picture)}});
    // A QPixmap in place of a QImage, and a contact without a name.
    store->addContact(QStringLiteral("test:pixmap"), {{photo, QPixmap::fromImage(filled(QSize(12, 24), s_pixmapColor))}});
    store->addContact(QStringLiteral("test:nopicture"), {{name, QStringLiteral("Merged")}});
    store->addContact(QStringLiteral("test:plain"), {{name, QStringLiteral("Plain")}});
    store->addContact(QStringLiteral("test:fifo"), {{photo, QUrl::fromLocalFile(fifo)}});
    store->addContact(QStringLiteral("test:folder"), {{photo, QUrl::fromLocalFile(m_dir.path())}});
    // Reading this device never comes to an end, so it has to be turned down by its kind and not
    // by its content.
    store->addContact(QStringLiteral("test:device"), {{photo, QUrl::fromLocalFile(QStringLiteral("/dev/zero"))}});
    store->addContact(QStringLiteral("test:remote"), {{photo, QUrl(QStringLiteral("https://example.org/picture.png"))}});
    // The path of a good picture, but as a plain string: only the missing file URL sets it apart
    // from test:file.
    store->addContact(QStringLiteral("test:path"), {{photo, picture}});
    store->addContact(QStringLiteral("test:missing"), {{photo, QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("gone.png")))}});
    store->addContact(QStringLiteral("test:number"), {{photo, 7}});
    const QString bomb = m_dir.filePath(QStringLiteral("bomb.png"));
    QFile bombFile(bomb);
    QVERIFY(bombFile.open(QIODevice::WriteOnly));
    // 20000 x 20000 are 400 million pixels, or 1.6 GB at four bytes each, so the size has to be
    // checked before decoding.
    QVERIFY(bombFile.write(TestPicture::blackPng(QSize(20000, 20000))) > 0);
    // Closed here so that the whole picture is on disk before a test asks for it.
    bombFile.close();
    store->addContact(QStringLiteral("test:bomb"), {{photo, QUrl::fromLocalFile(bomb)}});
    const QString large = m_dir.filePath(QStringLiteral("large.png"));
    QVERIFY(filled(QSize(3000, 1500), s_fileColor).save(large));
    store->addContact(QStringLiteral("test:large"), {{photo, QUrl::fromLocalFile(large)}});
    // Has a file to itself, because decodesAPictureOncePerSize() deletes it.
    const QString once = m_dir.filePath(QStringLiteral("once.png"));
    QVERIFY(filled(QSize(30, 30), s_fileColor).save(once));
    store->addContact(QStringLiteral("test:once"), {{photo, QUrl::fromLocalFile(once)}});
    store->finishInitialFetch(true);

    QVERIFY(dissolveStoredPersons());
    // The contact without a picture comes first, so the person has a picture only if the
    // provider's answer takes the second contact into account.
    QCOMPARE(PersonManager::instance()->mergeContacts({QStringLiteral("test:nopicture"), QStringLiteral("test:wide")}),
             QStringLiteral("orvel://1"));
}

void AvatarImageProviderTest::init()
{
    // Set again before each test, as debugMessagesAreOffByDefault() clears the rules and the other
    // tests expect debug messages.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.declarative.debug=true"));
}

void AvatarImageProviderTest::debugMessagesAreOffByDefault()
{
    // Undoes the rule set by init(), so that the category's own default level counts.
    QLoggingCategory::setFilterRules(QString());
    QVERIFY(LUMO_PEOPLE_DECLARATIVE().isInfoEnabled());
    QVERIFY(!LUMO_PEOPLE_DECLARATIVE().isDebugEnabled());
    const TestMessageLog log("lumo.people.declarative");
    AvatarImageProvider provider;
    // This id cannot be decoded, which is logged when debug messages are on; the empty log below
    // therefore says something.
    QVERIFY(provider.requestPixmap(QStringLiteral("*#1"), nullptr, QSize()).isNull());
    QVERIFY(log.debugMessages().isEmpty());
}

void AvatarImageProviderTest::cleanupTestCase()
{
    QLoggingCategory::setFilterRules(QString());
}

void AvatarImageProviderTest::servesPicturesOfPersons_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QColor>("expectedColor");
    QTest::addColumn<QString>("message");

    // An invalid size marks the rows that expect a null pixmap.
    const QSize none;
    const QString undecodable = QStringLiteral("AvatarImageProvider: \"%1\" could not be decoded as a person uri");
    const QString empty = QStringLiteral("AvatarImageProvider: passed person uri \"\" was not valid utf8");
    const QString unknown = QStringLiteral("AvatarImageProvider: No contact found with person uri \"%1\"");

    QTest::newRow("contact with an image") << idFor(QStringLiteral("test:wide")) << QSize(40, 20) << s_wideColor << QString();
    QTest::newRow("contact with a picture file") << idFor(QStringLiteral("test:file")) << QSize(30, 30) << s_fileColor << QString();
    QTest::newRow("contact with a pixmap") << idFor(QStringLiteral("test:pixmap")) << QSize(12, 24) << s_pixmapColor << QString();
    QTest::newRow("person of contacts") << idFor(QStringLiteral("orvel://1")) << QSize(40, 20) << s_wideColor << QString();
    // A contact is answered with the picture of its person: test:nopicture has none itself but
    // gets the 40 x 20 one of test:wide.
    QTest::newRow("contact of a person") << idFor(QStringLiteral("test:nopicture")) << QSize(40, 20) << s_wideColor << QString();
    QTest::newRow("no #: decoded whole") << idFor(QStringLiteral("test:wide").toUtf8(), QString()) << QSize(40, 20) << s_wideColor
                                         << QString();
    QTest::newRow("everything after # ignored") << idFor(QStringLiteral("test:wide").toUtf8(), QStringLiteral("#a#*=#"))
                                                << QSize(40, 20) << s_wideColor << QString();

    QTest::newRow("no picture") << idFor(QStringLiteral("test:plain")) << none << QColor() << QString();
    // A stored person's URI without contacts yields no picture and no message, unlike the unknown
    // contact URIs further down.
    QTest::newRow("stored person without contacts") << idFor(QStringLiteral("orvel://99")) << none << QColor() << QString();
    // From here to the number 7 the contact exists but its picture cannot be used; none of these
    // rows logs a debug message.
    QTest::newRow("fifo") << idFor(QStringLiteral("test:fifo")) << none << QColor() << QString();
    QTest::newRow("folder") << idFor(QStringLiteral("test:folder")) << none << QColor() << QString();
    QTest::newRow("device") << idFor(QStringLiteral("test:device")) << none << QColor() << QString();
    QTest::newRow("remote URL") << idFor(QStringLiteral("test:remote")) << none << QColor() << QString();
    QTest::newRow("path without scheme") << idFor(QStringLiteral("test:path")) << none << QColor() << QString();
    QTest::newRow("missing file") << idFor(QStringLiteral("test:missing")) << none << QColor() << QString();
    QTest::newRow("picture neither image nor URL") << idFor(QStringLiteral("test:number")) << none << QColor() << QString();

    // Decoding is strict: a character outside the alphabet makes the id invalid and is not
    // skipped.
    QTest::newRow("not Base64") << QStringLiteral("dGVzd*Dp3aWRl#1") << none << QColor() << undecodable.arg(QStringLiteral("dGVzd*Dp3aWRl#1"));
    QTest::newRow("misplaced padding") << QStringLiteral("dG=VzdA#1") << none << QColor() << undecodable.arg(QStringLiteral("dG=VzdA#1"));
    // A # at the very start does not cut the id down to an empty one; the message shows it in full
    // as undecodable.
    QTest::newRow("# first") << QStringLiteral("#") + idFor(QStringLiteral("test:wide")) << none << QColor()
                             << undecodable.arg(QStringLiteral("#") + idFor(QStringLiteral("test:wide")));
    QTest::newRow("empty") << QString() << none << QColor() << undecodable.arg(QString());
    // The URI ends at the first NUL, so nothing is left here, while the next row still finds
    // test:wide. The lengths 10 and 14 are given because the constructor would otherwise stop at
    // the NUL itself.
    QTest::newRow("NUL first") << idFor(QByteArray("\0test:wide", 10)) << none << QColor() << empty;
    QTest::newRow("NUL inside") << idFor(QByteArray("test:wide\0junk", 14)) << QSize(40, 20) << s_wideColor << QString();
    QTest::newRow("contact URI of no source") << idFor(QStringLiteral("nosource:ann")) << none << QColor()
                                              << unknown.arg(QStringLiteral("nosource:ann"));
    QTest::newRow("contact its source lacks") << idFor(QStringLiteral("test:ghost")) << none << QColor()
                                              << unknown.arg(QStringLiteral("test:ghost"));
    const QString replaced = QChar(QChar::ReplacementCharacter) + QStringLiteral("test:wide");
    // The bad byte is not refused but becomes a replacement character, so the URI is looked up and
    // reported as unknown.
    QTest::newRow("invalid UTF-8") << idFor(QByteArray("\xfftest:wide")) << none << QColor() << unknown.arg(replaced);
    // 1048576 characters, which have to be decoded, looked up and logged without being cut short.
    const QString huge(1 << 20, QLatin1Char('a'));
    QTest::newRow("1 MB text") << idFor(huge) << none << QColor() << unknown.arg(huge);
}

void AvatarImageProviderTest::servesPicturesOfPersons()
{
    QFETCH(QString, id);
    QFETCH(QSize, expectedSize);
    QFETCH(QColor, expectedColor);
    QFETCH(QString, message);

    AvatarImageProvider provider;
    const TestMessageLog log("lumo.people.declarative");
    // A size no picture can have. If it is still there afterwards, the provider did not write to
    // it.
    const QSize untouched(-7, -7);
    QSize size = untouched;
    const QPixmap pixmap = provider.requestPixmap(id, &size, QSize());

    // Compares the whole list, so a second message or an unexpected one fails as well.
    QCOMPARE(log.debugMessages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(pixmap.isNull(), !expectedSize.isValid());
    // Without a picture the size stays as the caller left it, and there are no pixels to check.
    if (pixmap.isNull()) {
        QCOMPARE(size, untouched);
        return;
    }
    QCOMPARE(pixmap.size(), expectedSize);
    QCOMPARE(size, expectedSize);
    QCOMPARE(pixmap.toImage().pixelColor(0, 0), expectedColor);
}

void AvatarImageProviderTest::scalesToTheRequestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    const QSize own(40, 20);
    // The 40 x 20 picture is stretched to the square; its aspect ratio is not kept.
    QTest::newRow("square of a wide picture") << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("smaller") << QSize(4, 8) << QSize(4, 8);
    QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("at the limit") << QSize(4096, 4096) << QSize(4096, 4096);
    // Unless both sides are positive the request counts as no size, and the picture keeps its own
    // 40 x 20.
    QTest::newRow("empty") << QSize() << own;
    QTest::newRow("zero") << QSize(0, 0) << own;
    QTest::newRow("zero height") << QSize(64, 0) << own;
    QTest::newRow("zero width") << QSize(0, 64) << own;
    QTest::newRow("negative") << QSize(-64, -64) << own;
    QTest::newRow("negative height") << QSize(64, -1) << own;
    QTest::newRow("huge") << QSize(1000000, 1000000) << QSize(4096, 4096);
    QTest::newRow("largest int") << QSize(INT_MAX, INT_MAX) << QSize(4096, 4096);
    // Over the limit the request shrinks in proportion: 100000 becomes 4096, and 50000 becomes
    // 2048 by the same factor.
    QTest::newRow("huge and wide") << QSize(100000, 50000) << QSize(4096, 2048);
    // The same factor would leave 3 pixels at about 0.001, so the short side is kept at 1 and the
    // pixmap does not become empty.
    QTest::newRow("huge and thin") << QSize(10000000, 3) << QSize(4096, 1);
    // Only the width is over the limit, but both sides are halved: 8192 x 64 becomes 4096 x 32.
    QTest::newRow("one side too large") << QSize(8192, 64) << QSize(4096, 32);
}

void AvatarImageProviderTest::scalesToTheRequestedSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    AvatarImageProvider provider;
    QSize size;
    const QPixmap pixmap = provider.requestPixmap(idFor(QStringLiteral("test:wide")), &size, requested);
    QCOMPARE(pixmap.size(), expected);
    QCOMPARE(size, expected);
    // The last pixel is checked, so a picture that fills only part of the requested size is
    // noticed.
    QCOMPARE(pixmap.toImage().pixelColor(expected.width() - 1, expected.height() - 1), s_wideColor);
}

void AvatarImageProviderTest::servesTheUrisThatQmlIsGiven()
{
    // The engine strips the scheme and the provider's name and passes the rest.
    const QString prefix = QStringLiteral("image://") + AvatarUri::providerName() + QLatin1Char('/');
    const QString uri = AvatarUri::forPerson(QStringLiteral("test:file"));
    QVERIFY(uri.startsWith(prefix));

    AvatarImageProvider provider;
    // The engine chooses the request method by this type, so it has to be Pixmap for
    // requestPixmap() to be called.
    QCOMPARE(provider.imageType(), QQmlImageProviderBase::Pixmap);
    QCOMPARE(provider.flags(), QQmlImageProviderBase::Flags());
    QSize size;
    // Passes on what follows the prefix, which ties the format written by AvatarUri to the one the
    // provider reads.
    QCOMPARE(provider.requestPixmap(uri.mid(prefix.size()), &size, QSize(16, 16)).size(), QSize(16, 16));
    QCOMPARE(size, QSize(16, 16));
}

void AvatarImageProviderTest::needsNoSizeToReportTo()
{
    AvatarImageProvider provider;
    // The size pointer may be null both when the picture is scaled and, in the next line, when it
    // is served as it is.
    QCOMPARE(provider.requestPixmap(idFor(QStringLiteral("test:wide")), nullptr, QSize(8, 8)).size(), QSize(8, 8));
    QCOMPARE(provider.requestPixmap(idFor(QStringLiteral("test:wide")), nullptr, QSize()).size(), QSize(40, 20));
}

void AvatarImageProviderTest::refusesPicturesTooLargeToDecode()
{
    const TestMessageLog log;
    AvatarImageProvider provider;
    QSize size;
    QVERIFY(provider.requestPixmap(idFor(QStringLiteral("test:bomb")), &size, QSize(64, 64)).isNull());
    // Asking again is refused again, but the count below allows just one warning for both
    // requests.
    QVERIFY(provider.requestPixmap(idFor(QStringLiteral("test:bomb")), &size, QSize(64, 64)).isNull());
    // A refusal leaves the size as it was, here the invalid default.
    QCOMPARE(size, QSize());
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains(QLatin1String("of 20000 x 20000 pixels refused")), qPrintable(log.warnings().first()));
}

void AvatarImageProviderTest::boundsLargePictures_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");

    // Without a requested size the 3000 x 1500 picture shrinks in proportion: 512 wide and 512 / 2
    // = 256 high. The 40 x 20 picture above is under that bound and keeps its size.
    QTest::newRow("no size: within 512 pixels") << QSize() << QSize(512, 256);
    QTest::newRow("small") << QSize(32, 32) << QSize(32, 32);
    // An explicit size may go beyond the 512 pixels and even beyond the picture itself, up to 4096
    // a side.
    QTest::newRow("at the limit") << QSize(4096, 4096) << QSize(4096, 4096);
    QTest::newRow("huge") << QSize(100000, 100000) << QSize(4096, 4096);
}

void AvatarImageProviderTest::boundsLargePictures()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);

    AvatarImageProvider provider;
    QSize size;
    const QPixmap pixmap = provider.requestPixmap(idFor(QStringLiteral("test:large")), &size, requested);
    QCOMPARE(pixmap.size(), expected);
    QCOMPARE(size, expected);
    QCOMPARE(pixmap.toImage().pixelColor(expected.width() - 1, expected.height() - 1), s_fileColor);
}

void AvatarImageProviderTest::decodesAPictureOncePerSize()
{
    AvatarImageProvider provider;
    const QString id = idFor(QStringLiteral("test:once"));
    QCOMPARE(provider.requestPixmap(id, nullptr, QSize(16, 16)).size(), QSize(16, 16));
    // With the file gone, a later request can only succeed from the picture kept after the first
    // one.
    QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("once.png"))));
    // Another avatar URI of the same person, as every new URI is: the file is not read again.
    QCOMPARE(provider.requestPixmap(idFor(QStringLiteral("test:once").toUtf8(), QStringLiteral("#43")), nullptr, QSize(16, 16)).size(),
             QSize(16, 16));
    // A size not asked for before is a new picture, of a file that is gone.
    QVERIFY(provider.requestPixmap(id, nullptr, QSize(20, 20)).isNull());
}

// QPixmap needs a GUI application, so the main function without one does not do here.
QTEST_MAIN(AvatarImageProviderTest)

#include "tst_avatarimageprovider.moc"
