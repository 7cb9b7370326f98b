// SPDX-License-Identifier: LGPL-2.1-or-later
// The persons model's photo role over vCard cards, four whose PNG claims 20000 × 20000
// pixels (1.6 MB of PNG each, 1.6 GB of pixels) and four with an ordinary photo of
// 400 × 400 pixels: the first request of every row, on a model and source made anew, and
// the same requests asked again, as a view asks at every repaint. Every run reports the
// peak of resident memory that its requests added (peak_MB).
//   bench_personphoto [--benchmark_filter=...]

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "noisepng.h"
#include "ratioreporter.h"
#include "testpicture.h"
#include "vcarddatasource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Orvel;

namespace
{
constexpr int CardsPerKind = 4;
enum Kind { PictureBombs, OrdinaryPhotos };

QTemporaryDir *s_dir = nullptr;

QString folderOf(Kind kind)
{
    return s_dir->filePath(kind == PictureBombs ? QStringLiteral("bombs") : QStringLiteral("photos"));
}

void writeCards(Kind kind)
{
    const QByteArray png = kind == PictureBombs ? TestPicture::blackPng(QSize(20000, 20000), TestPicture::Pixels::Rgba) : noisePng(QSize(400, 400));
    const QString collection = folderOf(kind) + QStringLiteral("/book");
    QDir().mkpath(collection);
    for (int i = 0; i < CardsPerKind; ++i) {
        QFile file(QStringLiteral("%1/card-%2.vcf").arg(collection).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-" + QByteArray::number(i) + "\r\nFN:Person " + QByteArray::number(i)
                   + "\r\nPHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\nEND:VCARD\r\n");
    }
}

/** The resident memory in kB, now or at its peak ("VmRSS" or "VmHWM"). */
qint64 residentKilobytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':'))) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
    }
    return 0;
}

void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        clearRefs.write("5");
    }
}

/** A model over a new vCard source of the cards of @p kind, initialised. */
std::unique_ptr<PersonsModel> modelOver(Kind kind)
{
    qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(folderOf(kind)));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
    auto model = std::make_unique<PersonsModel>();
    while (!model->isInitialized() || model->rowCount() < CardsPerKind) {
        QCoreApplication::processEvents();
    }
    return model;
}

int requestPhotos(const PersonsModel &model)
{
    int shown = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        shown += model.index(row, 0).data(PersonsModel::PhotoRole).isValid() ? 1 : 0;
    }
    return shown;
}

// Arg: kind. Each iteration asks a model and source made for it.
void BM_FirstPhotoRequests(benchmark::State &state)
{
    const auto kind = Kind(state.range(0));
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PersonsModel> model = modelOver(kind);
        resetPeak();
        const qint64 before = residentKilobytes("VmRSS");
        state.ResumeTiming();

        benchmark::DoNotOptimize(requestPhotos(*model));

        state.PauseTiming();
        peak = qMax(peak, residentKilobytes("VmHWM") - before);
        model.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = double(peak) / 1024;
}

// Arg: kind. One model, its photos asked once before.
void BM_RepeatedPhotoRequests(benchmark::State &state)
{
    const auto kind = Kind(state.range(0));
    const std::unique_ptr<PersonsModel> model = modelOver(kind);
    requestPhotos(*model);
    resetPeak();
    const qint64 before = residentKilobytes("VmRSS");
    for (auto _ : state) {
        benchmark::DoNotOptimize(requestPhotos(*model));
    }
    state.counters["peak_MB"] = double(residentKilobytes("VmHWM") - before) / 1024;
}
}

BENCHMARK(BM_FirstPhotoRequests)->Arg(PictureBombs)->Arg(OrdinaryPhotos)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedPhotoRequests)->Arg(PictureBombs)->Arg(OrdinaryPhotos)->MinTime(1)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    // One refusal per card and run is expected; it need not be printed.
    QLoggingCategory::setFilterRules(QStringLiteral("lumo.people.*.warning=false"));
    QTemporaryDir dir;
    s_dir = &dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    qputenv("LUMOPEOPLE_VCARD_WATCH", "0");
    writeCards(PictureBombs);
    writeCards(OrdinaryPhotos);

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("first photo requests, picture bombs / ordinary photos", "BM_FirstPhotoRequests/0/iterations:3",
                        "BM_FirstPhotoRequests/1/iterations:3");
    reporter.printRatio("repeated photo requests, picture bombs / ordinary photos", "BM_RepeatedPhotoRequests/0/min_time:1.000",
                        "BM_RepeatedPhotoRequests/1/min_time:1.000");
    benchmark::Shutdown();
    return 0;
}
