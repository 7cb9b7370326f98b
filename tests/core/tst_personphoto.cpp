// SPDX-License-Identifier: LGPL-2.1-or-later
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"
#include "testmessagelog.h"
#include "testpicture.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Orvel;

namespace
{
// The pixel memory of a new QImage is uninitialised until it is filled. As all pixels are equal, a
// test can sample one pixel to recognise a picture, even after it has been scaled.
QImage filled(const QSize &size, QImage::Format format, const QColor &color)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

// The photo role answers with a QImage for pictures a source holds in memory and with a QPixmap
// for files and the placeholder. Both become a QImage here, so sizes and pixels can be compared
// the same way.
QImage shownPicture(const QVariant &photo)
{
    return photo.userType() == QMetaType::QImage ? photo.value<QImage>() : photo.value<QPixmap>().toImage();
}
}

// Every kind of picture value a source may hand over reaches the persons model's photo
// role and PersonData::photo() as the picture itself or as the placeholder avatar.
class PersonPhotoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this slot once before the tests, and each _data slot before the test of the
    // same name.
    void initTestCase();
    void pictureOrPlaceholder_data();
    void pictureOrPlaceholder();
    void largePicturesAreBounded_data();
    void largePicturesAreBounded();
    void refusesSizesBeyondTheLimit();
    void askingAgainDecodesNothing();
    void changedPicturesShow();

private:
    QString savedPng(const QString &name, const QByteArray &png) const;

    // Holds the person database and the picture files, and is removed with its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Borrowed from the data source registered in initTestCase. All tests and rows share this
    // store and take no contact out again, so each uses a contact URI of its own.
    TestContactStore *m_store = nullptr;
};

// Returns the path of the written file, or a null string if it cannot be opened or takes fewer
// bytes than given. The QFile closes on return, which flushes its buffer, so the caller can have
// the file read at once.
QString PersonPhotoTest::savedPng(const QString &name, const QByteArray &png) const
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
        return QString();
    }
    return path;
}


void PersonPhotoTest::initTestCase()
{
    // Test mode moves the standard writable locations away from the user's own data, so it is set
    // before anything else can look them up.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // Turned off before the test's source is added, so that contacts come from that source and not
    // from installed plugins.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    // This id is the prefix of the contact URIs in the tests, as in "src:changing".
    auto *const source = new TestDataSource(QStringLiteral("src"));
    source->store()->finishInitialFetch(true);
    PersonPluginManager::addDataSource(source->dataSourceId(), source);
    m_store = source->store();

    // Unequal sides, both far from the 300 x 300 of the placeholder, let the size alone tell which
    // picture arrived and whether its sides were swapped.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_dir.filePath(QStringLiteral("picture.png"))));
    QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    // A directory with an image suffix: its name alone does not give it away.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
    // Reading a FIFO without a writer would block for good.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
}

// Each row gives the value a source hands over, the size expected and the type the photo role
// should have. Images and pixmaps in memory come out as QImage; files and the placeholder come out
// as QPixmap.
void PersonPhotoTest::pictureOrPlaceholder_data()
{
    QTest::addColumn<QVariant>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("modelType");

    const QSize placeholder(300, 300);
    const int pixmapType = QMetaType::QPixmap;
    const int imageType = QMetaType::QImage;
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QUrl file = QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("picture.png")));

    QTest::newRow("image") << QVariant(image) << QSize(7, 5) << imageType;
    QTest::newRow("null image") << QVariant(QImage()) << placeholder << pixmapType;
    // scaled() ignores the aspect ratio by default, so 7 x 5 becomes exactly 6 x 4. The pixmap is
    // expected back from the model as a QImage.
    QTest::newRow("pixmap") << QVariant(QPixmap::fromImage(image.scaled(6, 4))) << QSize(6, 4) << imageType;
    QTest::newRow("null pixmap") << QVariant(QPixmap()) << placeholder << pixmapType;
    QTest::newRow("file URL") << QVariant(file) << QSize(7, 5) << pixmapType;
    QTest::newRow("file URL as text") << QVariant(file.toString()) << QSize(7, 5) << pixmapType;
    QTest::newRow("missing file") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("none.png")))) << placeholder << pixmapType;
    QTest::newRow("directory") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder.png")))) << placeholder << pixmapType;
    QTest::newRow("not an image") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("notes.txt")))) << placeholder << pixmapType;
    QTest::newRow("FIFO") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pipe.png")))) << placeholder << pixmapType;
    QTest::newRow("remote URL") << QVariant(QUrl(QStringLiteral("http://example.invalid/picture.png"))) << placeholder << pixmapType;
    // The same file as in the "file URL as text" row, but without a scheme the text does not count
    // as a picture.
    QTest::newRow("plain path") << QVariant(m_dir.filePath(QStringLiteral("picture.png"))) << placeholder << pixmapType;
    QTest::newRow("garbage bytes") << QVariant(QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage")) << placeholder << pixmapType;
    QTest::newRow("a number") << QVariant(42) << placeholder << pixmapType;
    // An invalid value makes the test leave out the picture property altogether, unlike the null
    // image and null pixmap rows, which set it.
    QTest::newRow("no picture") << QVariant() << placeholder << pixmapType;
}

void PersonPhotoTest::pictureOrPlaceholder()
{
    QFETCH(QVariant, picture);
    QFETCH(QSize, size);
    QFETCH(int, modelType);

    const QString uri = QStringLiteral("src:") + QString::fromLatin1(QTest::currentDataTag());
    QVariantMap properties;
    if (picture.isValid()) {
        properties.insert(AbstractContact::PictureProperty, picture);
    }
    m_store->addContact(uri, properties);

    PersonsModel model;
    // In Fatal mode an inconsistency in the model aborts the run instead of only being logged.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex person = model.indexForPersonUri(uri);
    QVERIFY(person.isValid());
    const QVariant photo = person.data(PersonsModel::PhotoRole);
    QCOMPARE(photo.userType(), modelType);
    const QImage shown = modelType == QMetaType::QImage ? photo.value<QImage>() : photo.value<QPixmap>().toImage();
    QCOMPARE(shown.size(), size);
    // The contact below the person must answer the role with the same type as the person itself.
    QCOMPARE(model.index(0, 0, person).data(PersonsModel::PhotoRole).userType(), modelType);

    const PersonData data(uri);
    QCOMPARE(data.photo().size(), size);
    // No real picture in the rows is 300 x 300, so this size marks the placeholder cases. The
    // pixels are compared as well, since a matching size does not prove that it is the avatar.
    if (size == QSize(300, 300)) {
        const QImage placeholder(QStringLiteral(":/org.vantor.orvel/pixmaps/dummy_avatar.png"));
        // Images of different formats do not compare equal, and the way through a pixmap can
        // change the format, so the expected image is converted first.
        QCOMPARE(shown, placeholder.convertToFormat(shown.format()));
        QCOMPARE(data.photo().toImage(), placeholder.convertToFormat(data.photo().toImage().format()));
    }
}

// Two bounds are covered: above 40000000 pixels a picture is refused with a warning and the
// placeholder shows, and below that it is scaled down until its longer side is 512. An empty
// warning column means that nothing may be logged.
void PersonPhotoTest::largePicturesAreBounded_data()
{
    QTest::addColumn<QVariant>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("modelType");
    QTest::addColumn<QString>("warning");

    const QSize placeholder(300, 300);
    const int pixmapType = QMetaType::QPixmap;
    const int imageType = QMetaType::QImage;
    // 20000 x 20000 is 400000000 pixels, ten times the limit.
    const QString bomb = savedPng(QStringLiteral("bomb.png"), TestPicture::blackPng(QSize(20000, 20000)));
    // 8000 x 5000 is exactly 40000000 pixels, which is still accepted.
    const QString atLimit = savedPng(QStringLiteral("limit.png"), TestPicture::blackPng(QSize(8000, 5000)));
    QImage large = filled(QSize(2000, 1000), QImage::Format_RGB32, Qt::green);
    const QString largeFile = m_dir.filePath(QStringLiteral("large.png"));
    QVERIFY(large.save(largeFile));
    // Each arg() call fills the lowest numbered marker left, so the calls must give the picture's
    // description, then its width, then its height.
    const QString refused = QStringLiteral("%1 of %2 x %3 pixels refused: a picture may have at most 40000000 pixels");

    QTest::newRow("file beyond the limit") << QVariant(QUrl::fromLocalFile(bomb)) << placeholder << pixmapType
                                           << refused.arg(QStringLiteral("Picture file \"%1\"").arg(bomb)).arg(20000).arg(20000);
    // 8000 x 6000 is 48000000 pixels. At one bit per pixel the image takes only about 6 MB, which
    // shows that the limit counts pixels and not bytes.
    QTest::newRow("image beyond the limit") << QVariant(QImage(8000, 6000, QImage::Format_Mono)) << placeholder << pixmapType
                                            << refused.arg(QStringLiteral("Contact picture")).arg(8000).arg(6000);
    // The width of 8000 shrinks to 512, and the height follows: 5000 * 512 / 8000 = 320.
    QTest::newRow("file at the limit") << QVariant(QUrl::fromLocalFile(atLimit)) << QSize(512, 320) << pixmapType << QString();
    QTest::newRow("large file") << QVariant(QUrl::fromLocalFile(largeFile)) << QSize(512, 256) << pixmapType << QString();
    QTest::newRow("large image") << QVariant(large) << QSize(512, 256) << imageType << QString();
    // Rotated, the image is 1000 x 2000, so here the height is the side brought down to 512.
    QTest::newRow("tall image") << QVariant(large.transformed(QTransform().rotate(90))) << QSize(256, 512) << imageType << QString();
    // A longer side of exactly 512 needs no scaling, so the size stays as it is.
    QTest::newRow("image of the largest side kept") << QVariant(large.copy(0, 0, 512, 100)) << QSize(512, 100) << imageType << QString();
}

void PersonPhotoTest::largePicturesAreBounded()
{
    QFETCH(QVariant, picture);
    QFETCH(QSize, size);
    QFETCH(int, modelType);
    QFETCH(QString, warning);

    // Created before the contact and the model, so that it catches a warning from any step that
    // follows.
    const TestMessageLog log;
    const QString uri = QStringLiteral("src:bounded ") + QString::fromLatin1(QTest::currentDataTag());
    m_store->addContact(uri, {{AbstractContact::PictureProperty, picture}});
    PersonsModel model;
    const QModelIndex person = model.indexForPersonUri(uri);
    QVERIFY(person.isValid());
    const QVariant photo = person.data(PersonsModel::PhotoRole);
    QCOMPARE(photo.userType(), modelType);
    QCOMPARE(shownPicture(photo).size(), size);
    // Asked again, and through the person data, the picture is neither decoded nor refused anew.
    QCOMPARE(shownPicture(person.data(PersonsModel::PhotoRole)).size(), size);
    const PersonData data(uri);
    QCOMPARE(data.photo().size(), size);
    // The picture has been asked for three times by now, yet a refused one must have logged
    // exactly one warning.
    QCOMPARE(log.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});
    // For a refused picture picture() gives a null image, where photo() gives the placeholder.
    // Otherwise the result has exactly the size asked for, even if the source has other
    // proportions, such as 256 x 512.
    const QImage sized = data.picture(QSize(40, 30));
    QCOMPARE(sized.isNull(), !warning.isEmpty());
    if (!sized.isNull()) {
        QCOMPARE(sized.size(), QSize(40, 30));
    }
}

// The limit also holds for the size a caller asks for: the source is only 10 x 10, but 10000 x
// 5000 would make 50000000 pixels.
void PersonPhotoTest::refusesSizesBeyondTheLimit()
{
    const QString uri = QStringLiteral("src:asked too large");
    m_store->addContact(uri, {{AbstractContact::PictureProperty, filled(QSize(10, 10), QImage::Format_RGB32, Qt::red)}});
    const PersonData data(uri);
    // Must come before the call that logs the message; the test fails if the message never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, "Scaled picture of 10000 x 5000 pixels refused: a picture may have at most 40000000 pixels");
    QVERIFY(data.picture(QSize(10000, 5000)).isNull());
    // A refusal does not spoil later requests for an allowed size.
    QCOMPARE(data.picture(QSize(100, 50)).size(), QSize(100, 50));
}

void PersonPhotoTest::askingAgainDecodesNothing()
{
    const QString file = m_dir.filePath(QStringLiteral("once.png"));
    QVERIFY(filled(QSize(30, 20), QImage::Format_RGB32, Qt::yellow).save(file));
    m_store->addContact(QStringLiteral("src:once file"), {{AbstractContact::PictureProperty, QUrl::fromLocalFile(file)}});
    m_store->addContact(QStringLiteral("src:once image"),
                        {{AbstractContact::PictureProperty, filled(QSize(1024, 1024), QImage::Format_RGB32, Qt::cyan)}});
    PersonsModel model;
    const QModelIndex fromFile = model.indexForPersonUri(QStringLiteral("src:once file"));
    const QModelIndex fromImage = model.indexForPersonUri(QStringLiteral("src:once image"));
    const PersonData data(QStringLiteral("src:once file"));
    // Both the scaled picture and the photo are asked for while the file still exists, so that
    // they can be kept.
    QCOMPARE(data.picture(QSize(8, 8)).size(), QSize(8, 8));
    QCOMPARE(shownPicture(fromFile.data(PersonsModel::PhotoRole)).size(), QSize(30, 20));
    const QImage scaled = fromImage.data(PersonsModel::PhotoRole).value<QImage>();
    QCOMPARE(scaled.size(), QSize(512, 512));

    // From here on a new decode would find no file and end in the 300 x 300 placeholder, so the
    // right size and colour below can only come from what was kept.
    QVERIFY(QFile::remove(file));
    const QImage again = shownPicture(fromFile.data(PersonsModel::PhotoRole));
    QCOMPARE(again.size(), QSize(30, 20));
    QCOMPARE(again.pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(data.picture(QSize(8, 8)).pixelColor(7, 7), QColor(Qt::yellow));
    // The scaled picture is the one made before, not a new one.
    QCOMPARE(fromImage.data(PersonsModel::PhotoRole).value<QImage>().cacheKey(), scaled.cacheKey());
}

// At 700 x 700 the pictures are above the 512 bound and have to be scaled, so a scaled copy kept
// too long would show up as the old colour.
void PersonPhotoTest::changedPicturesShow()
{
    const QString uri = QStringLiteral("src:changing");
    m_store->addContact(uri, {{AbstractContact::PictureProperty, filled(QSize(700, 700), QImage::Format_RGB32, Qt::red)}});
    PersonsModel model;
    // Changes may move or replace rows, which a plain index would not survive. The person data is
    // also created before the changes, so it has to follow them.
    const QPersistentModelIndex person = model.indexForPersonUri(uri);
    const PersonData data(uri);
    QCOMPARE(shownPicture(person.data(PersonsModel::PhotoRole)).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(data.photo().toImage().pixelColor(0, 0), QColor(Qt::red));

    // The same contact object, changed where it is.
    QVERIFY(m_store->changeContact(uri, {{AbstractContact::PictureProperty, filled(QSize(700, 700), QImage::Format_RGB32, Qt::blue)}}));
    // Updates may arrive through the event loop, so the check is repeated until it holds or times
    // out.
    QTRY_COMPARE(shownPicture(person.data(PersonsModel::PhotoRole)).pixelColor(0, 0), QColor(Qt::blue));
    QTRY_COMPARE(data.photo().toImage().pixelColor(0, 0), QColor(Qt::blue));

    // A new contact object in its place.
    QVERIFY(m_store->replaceContact(uri, {{AbstractContact::PictureProperty, filled(QSize(700, 700), QImage::Format_RGB32, Qt::white)}}));
    QTRY_COMPARE(shownPicture(person.data(PersonsModel::PhotoRole)).pixelColor(0, 0), QColor(Qt::white));
    QTRY_COMPARE(data.photo().toImage().pixelColor(0, 0), QColor(Qt::white));

    // A merged person's picture comes from its first contact with one, and follows it too.
    const QString other = QStringLiteral("src:changing other");
    // This contact has no picture, so the merged person can only show the one of the first
    // contact.
    m_store->addContact(other, {});
    const QString personUri = PersonManager::instance()->mergeContacts({uri, other});
    QVERIFY(!personUri.isEmpty());
    // The index is taken only once the model knows the merged person, because a persistent index
    // made from an invalid one stays invalid.
    QTRY_VERIFY(model.indexForPersonUri(personUri).isValid());
    const QPersistentModelIndex merged = model.indexForPersonUri(personUri);
    QCOMPARE(shownPicture(merged.data(PersonsModel::PhotoRole)).pixelColor(0, 0), QColor(Qt::white));
    QVERIFY(m_store->changeContact(uri, {{AbstractContact::PictureProperty, filled(QSize(700, 700), QImage::Format_RGB32, Qt::black)}}));
    QTRY_COMPARE(shownPicture(merged.data(PersonsModel::PhotoRole)).pixelColor(0, 0), QColor(Qt::black));
}

// Creates the application object, which QPixmap needs, before running the tests.
QTEST_MAIN(PersonPhotoTest)

#include "tst_personphoto.moc"
