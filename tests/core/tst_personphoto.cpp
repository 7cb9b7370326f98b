/*
 * Feeds contacts with different kinds of picture value through one registered test source and
 * checks what comes out of PersonsModel and of PersonData. initTestCase() has to run first,
 * because it registers the source and creates on disk the files that the data rows name. Each row
 * gives the expected size and the metatype expected from the photo role, and the size 300 by 300
 * also marks the rows that must show the placeholder. Contacts stay in the shared store from row
 * to row, so each row makes its own URI from its data tag.
 */
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Orvel;

// Every kind of picture value a source may hand over reaches the persons model's photo
// role and PersonData::photo() as the picture itself or as the placeholder avatar.
class PersonPhotoTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pictureOrPlaceholder_data();
    void pictureOrPlaceholder();

private:
    QTemporaryDir m_dir;
    // Borrowed from the source that initTestCase() registers; it is null until then and is not
    // deleted here.
    TestContactStore *m_store = nullptr;
};

void PersonPhotoTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    // With autoload off the registry holds just the source added below, so persons from installed
    // plugins cannot get into the model.
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    auto *const source = new TestDataSource(QStringLiteral("src"));
    source->store()->finishInitialFetch(true);
    PersonPluginManager::addDataSource(source->dataSourceId(), source);
    m_store = source->store();

    // 7 by 5 differs from the 6 by 4 pixmap and from the placeholder, so the size already tells
    // which picture arrived.
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_dir.filePath(QStringLiteral("picture.png"))));
    QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    // A directory, and below it a FIFO, carry the suffix of a picture, so the name alone cannot
    // tell them from one.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("folder.png")));
    // Reading a FIFO without a writer would block for good.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("pipe.png"))).constData(), 0600), 0);
}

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

    // A valid image or pixmap comes out of the photo role as a QImage, while a picture read from a
    // URL and the placeholder come out as a QPixmap.
    QTest::newRow("image") << QVariant(image) << QSize(7, 5) << imageType;
    QTest::newRow("null image") << QVariant(QImage()) << placeholder << pixmapType;
    QTest::newRow("pixmap") << QVariant(QPixmap::fromImage(image.scaled(6, 4))) << QSize(6, 4) << imageType;
    QTest::newRow("null pixmap") << QVariant(QPixmap()) << placeholder << pixmapType;
    QTest::newRow("file URL") << QVariant(file) << QSize(7, 5) << pixmapType;
    // Text counts as a picture address when it is a URL with a scheme. The "plain path" row names
    // the same file without "file:" and gets the placeholder.
    QTest::newRow("file URL as text") << QVariant(file.toString()) << QSize(7, 5) << pixmapType;
    QTest::newRow("missing file") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("none.png")))) << placeholder << pixmapType;
    QTest::newRow("directory") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("folder.png")))) << placeholder << pixmapType;
    QTest::newRow("not an image") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("notes.txt")))) << placeholder << pixmapType;
    QTest::newRow("FIFO") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("pipe.png")))) << placeholder << pixmapType;
    QTest::newRow("remote URL") << QVariant(QUrl(QStringLiteral("http://example.invalid/picture.png"))) << placeholder << pixmapType;
    QTest::newRow("plain path") << QVariant(m_dir.filePath(QStringLiteral("picture.png"))) << placeholder << pixmapType;
    // Begins like a PNG file, so a look at the first bytes is not enough to reject it; decoding
    // has to fail.
    QTest::newRow("garbage bytes") << QVariant(QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage")) << placeholder << pixmapType;
    QTest::newRow("a number") << QVariant(42) << placeholder << pixmapType;
    QTest::newRow("no picture") << QVariant() << placeholder << pixmapType;
}

void PersonPhotoTest::pictureOrPlaceholder()
{
    QFETCH(QVariant, picture);
    QFETCH(QSize, size);
    QFETCH(int, modelType);

    // The tag "null image" gives the URI "src:null image".
    const QString uri = QStringLiteral("src:") + QString::fromLatin1(QTest::currentDataTag());
    QVariantMap properties;
    // For "no picture" the property is left out altogether, which differs from storing an empty
    // value.
    if (picture.isValid()) {
        properties.insert(AbstractContact::PictureProperty, picture);
    }
    m_store->addContact(uri, properties);

    PersonsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex person = model.indexForPersonUri(uri);
    QVERIFY(person.isValid());
    const QVariant photo = person.data(PersonsModel::PhotoRole);
    QCOMPARE(photo.userType(), modelType);
    const QImage shown = modelType == QMetaType::QImage ? photo.value<QImage>() : photo.value<QPixmap>().toImage();
    QCOMPARE(shown.size(), size);
    QCOMPARE(model.index(0, 0, person).data(PersonsModel::PhotoRole).userType(), modelType);

    const PersonData data(uri);
    QCOMPARE(data.photo().size(), size);
    if (size == QSize(300, 300)) {
        const QImage placeholder(QStringLiteral(":/org.vantor.orvel/pixmaps/dummy_avatar.png"));
        // QImage comparison also compares the pixel format, so the expected picture is first
        // converted to the format that came out.
        QCOMPARE(shown, placeholder.convertToFormat(shown.format()));
        QCOMPARE(data.photo().toImage(), placeholder.convertToFormat(data.photo().toImage().format()));
    }
}

// QPixmap needs a GUI application object, so the guiless variant of this macro would not do.
QTEST_MAIN(PersonPhotoTest)

#include "tst_personphoto.moc"
