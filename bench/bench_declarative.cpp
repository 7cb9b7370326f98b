// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML side at the size of a large address book: 100,000 persons (10,000 stored
// persons of two or three contacts and 90,000 lone contacts), each with a picture file
// of 96 × 96 pixels.
//   bench_declarative [--benchmark_filter=...]
//
// First frame: a ListView of avatar delegates (avatarlist.qml) over the persons model,
// from loading the view to its first rendered frame, beside the same view over a
// QStandardItemModel with the same names and the same picture files as image URLs, with
// Qt Quick's image cache off (the avatar URIs never repeat) and on.
// Avatars: 1,000 requests to the avatar provider for persons of that model, beside
// constructing the same 1,000 PersonData alone and beside reading their picture files.
// Runs offscreen on the software scene graph.

#include <LumoPeople/avataruri.h>
#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "benchpersons.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickView>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Orvel;

namespace
{
const int s_storedPersonCount = 10000;
const int s_personCount = 100000;
// Prime, so that persons spread evenly over the model have pictures of their own.
const int s_pictureCount = 1009;
const int s_requestCount = 1000;
const QSize s_avatarSize(32, 32);
const QString s_sourceId = QStringLiteral("bench");

QTemporaryDir *s_dir = nullptr;
PersonsModel *s_persons = nullptr;
QStandardItemModel *s_plain = nullptr;
// The persons of the avatar requests, spread over the model.
QStringList s_personUris;

QString picturePath(int contact)
{
    return s_dir->filePath(QStringLiteral("pictures/%1.png").arg(contact % s_pictureCount));
}

QColor pictureColor(int picture)
{
    return QColor::fromHsv(picture * 359 / s_pictureCount, 200, 200);
}

void writePictures()
{
    QDir(s_dir->path()).mkpath(QStringLiteral("pictures"));
    for (int picture = 0; picture < s_pictureCount; ++picture) {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(pictureColor(picture));
        if (!image.save(picturePath(picture))) {
            qFatal("cannot write the benchmark's pictures");
        }
    }
}

// Contacts 0 upwards; the first ones in the stored persons, the others alone.
void fillSource()
{
    const int firstLone = storeBenchPersons(s_dir->filePath(QStringLiteral("persondb")), QStringLiteral("benchSetup"), s_storedPersonCount);
    auto *const source = new TestDataSource(s_sourceId);
    const int contactCount = firstLone + s_personCount - s_storedPersonCount;
    for (int contact = 0; contact < contactCount; ++contact) {
        source->store()->insertContactQuietly(benchContactUri(contact),
                                              {{AbstractContact::NameProperty, QStringLiteral("Person %1").arg(contact)},
                                               {AbstractContact::PictureProperty, QUrl::fromLocalFile(picturePath(contact))}});
    }
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{s_sourceId, source}});
}

void buildModels()
{
    s_persons = new PersonsModel;
    while (!s_persons->isInitialized()) {
        QCoreApplication::processEvents();
    }
    if (s_persons->rowCount() != s_personCount) {
        qFatal("the persons model has %d rows", s_persons->rowCount());
    }
    // The same names and pictures, the pictures as file URLs under the avatar's role name.
    s_plain = new QStandardItemModel;
    s_plain->setItemRoleNames({{Qt::DisplayRole, "display"}, {PersonsModel::PhotoImageProviderUri, "photoImageProviderUri"}});
    const QString pictureKey = AbstractContact::PictureProperty;
    for (int row = 0; row < s_personCount; ++row) {
        const QModelIndex person = s_persons->index(row, 0);
        auto *const item = new QStandardItem(person.data(PersonsModel::FormattedNameRole).toString());
        item->setData(s_persons->contactCustomProperty(person, pictureKey).toUrl().toString(), PersonsModel::PhotoImageProviderUri);
        s_plain->appendRow(item);
    }
    for (int row = 0; row < s_personCount; row += s_personCount / s_requestCount) {
        s_personUris.append(s_persons->index(row, 0).data(PersonsModel::PersonUriRole).toString());
    }
}

// Whether images keep the pictures they load in Qt Quick's cache, keyed by URL.
enum AvatarCache { Uncached, Cached };

std::unique_ptr<QQuickView> loadView(QAbstractItemModel *model, AvatarCache cache = Uncached)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral(LUMO_BUILD_QML_DIR));
    view->rootContext()->setContextProperty(QStringLiteral("people"), model);
    view->rootContext()->setContextProperty(QStringLiteral("cacheAvatars"), cache == Cached);
    view->setSource(QUrl::fromLocalFile(QStringLiteral(LUMO_BENCH_AVATAR_LIST)));
    if (view->status() != QQuickView::Ready) {
        qFatal("avatarlist.qml does not load: %s", qPrintable(view->errors().value(0).toString()));
    }
    return view;
}

// Shows the view and returns once its first frame is rendered.
void showFirstFrame(QQuickView &view)
{
    QEventLoop loop;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    view.show();
    loop.exec();
}

/**
 * The colour in the middle of the first avatar, read from a grab of the list. The
 * software scene graph cannot grab the whole window on the offscreen platform, whose
 * windows keep no image of their own.
 */
QColor firstAvatarColor(QQuickView &view)
{
    const QSharedPointer<QQuickItemGrabResult> grab = view.rootObject()->grabToImage();
    QEventLoop loop;
    QObject::connect(grab.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    loop.exec();
    return grab->image().pixelColor(16, 16);
}

// The images among @p item and the items it holds.
void collectImages(QQuickItem *item, QList<QQuickItem *> &images)
{
    if (qstrcmp(item->metaObject()->className(), "QQuickImage") == 0) {
        images.append(item);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        collectImages(child, images);
    }
}

// The avatars that the view's delegates show.
QList<QQuickItem *> avatars(QQuickView &view)
{
    QList<QQuickItem *> images;
    collectImages(view.rootObject(), images);
    return images;
}

// Both views show the first person's picture, and every avatar is in their first frame.
void checkViewsShowTheSamePictures()
{
    const QUrl picture = s_persons->contactCustomProperty(s_persons->index(0, 0), AbstractContact::PictureProperty).toUrl();
    const QColor expected = QImage(picture.toLocalFile()).pixelColor(0, 0);
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(s_persons), static_cast<QAbstractItemModel *>(s_plain)}) {
        const std::unique_ptr<QQuickView> view = loadView(model);
        showFirstFrame(*view);
        const QList<QQuickItem *> images = avatars(*view);
        if (images.isEmpty()) {
            qFatal("the view over %s shows no avatars", model->metaObject()->className());
        }
        for (QQuickItem *image : images) {
            // QQuickImageBase::Ready
            if (image->property("status").toInt() != 1) {
                qFatal("an avatar over %s is not in the first frame", model->metaObject()->className());
            }
        }
        const QColor shown = firstAvatarColor(*view);
        if (shown.rgb() != expected.rgb()) {
            qFatal("the first avatar over %s is %s, not %s", model->metaObject()->className(), qPrintable(shown.name()),
                   qPrintable(expected.name()));
        }
    }
}

void firstFrame(benchmark::State &state, QAbstractItemModel *model, AvatarCache cache = Uncached)
{
    int avatarCount = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::unique_ptr<QQuickView> view = loadView(model, cache);
        showFirstFrame(*view);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        avatarCount = avatars(*view).size();
    }
    state.counters["avatars"] = avatarCount;
}

void BM_FirstFrame_PersonsModel(benchmark::State &state)
{
    firstFrame(state, s_persons);
}

void BM_FirstFrame_StandardItemModel(benchmark::State &state)
{
    firstFrame(state, s_plain);
}

// Its file URLs stay the same, so from the second view on the pictures come from the cache.
// Avatar URIs are new at every read: the cache could never help the persons model.
void BM_FirstFrame_StandardItemModelCached(benchmark::State &state)
{
    firstFrame(state, s_plain, Cached);
}

void BM_AvatarRequests(benchmark::State &state)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(LUMO_BUILD_QML_DIR));
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport org.vantor.people 1.0\nQtObject {}", QUrl());
    const std::unique_ptr<QObject> importer(component.create());
    auto *const provider = static_cast<QQuickImageProvider *>(engine.imageProvider(AvatarUri::providerName()));
    if (!importer || !provider) {
        state.SkipWithError("the avatar provider is not there");
        return;
    }
    QStringList ids;
    for (const QString &personUri : qAsConst(s_personUris)) {
        ids.append(QString::fromLatin1(personUri.toUtf8().toBase64()) + QStringLiteral("#1"));
    }
    for (auto _ : state) {
        for (const QString &id : qAsConst(ids)) {
            QSize size;
            const QPixmap pixmap = provider->requestPixmap(id, &size, s_avatarSize);
            if (pixmap.size() != s_avatarSize) {
                state.SkipWithError("an avatar is missing");
            }
        }
    }
}

void BM_PersonData(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &personUri : qAsConst(s_personUris)) {
            const PersonData person(personUri);
            benchmark::DoNotOptimize(person.isValid());
        }
    }
}

// The picture files of the same persons, read and scaled as the provider does.
void BM_PictureFiles(benchmark::State &state)
{
    QStringList paths;
    for (const QString &personUri : qAsConst(s_personUris)) {
        paths.append(PersonData(personUri).pictureUrl().toLocalFile());
    }
    for (auto _ : state) {
        for (const QString &path : qAsConst(paths)) {
            if (QFileInfo(path).isFile()) {
                benchmark::DoNotOptimize(QPixmap(path).scaled(s_avatarSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            }
        }
    }
}
}

BENCHMARK(BM_FirstFrame_PersonsModel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_StandardItemModel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_StandardItemModelCached)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AvatarRequests)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PersonData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureFiles)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    s_dir = &dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    writePictures();
    fillSource();
    buildModels();
    checkViewsShowTheSamePictures();

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("first frame, persons model / standard item model", "BM_FirstFrame_PersonsModel/manual_time",
                        "BM_FirstFrame_StandardItemModel/manual_time");
    reporter.printRatio("first frame, persons model / standard item model, cached", "BM_FirstFrame_PersonsModel/manual_time",
                        "BM_FirstFrame_StandardItemModelCached/manual_time");
    reporter.printRatio("1,000 avatar requests / 1,000 PersonData", "BM_AvatarRequests", "BM_PersonData");
    reporter.printRatio("1,000 avatar requests / their 1,000 picture files", "BM_AvatarRequests", "BM_PictureFiles");
    benchmark::Shutdown();
    delete s_plain;
    delete s_persons;
    return 0;
}
