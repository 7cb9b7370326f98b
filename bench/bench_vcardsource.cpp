// The vCard source over a vdir of 10,000 and 100,000 files in ten collections, beside
// reading the same files' bytes: its first listing, and the listing followed by the file
// watches and the rescan they schedule, which is what a program waits for before the
// source follows changes. Arguments: the number of cards, and the percentage of cards
// that carry a PNG photo of about 20 kB.
//   bench_vcardsource [--benchmark_filter=...]
#include "ratioreporter.h"
#include "vcardfolders.h"
#include "vcardstore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr int Collections = 10;

QByteArray photoLine()
{
    // Noise compresses badly, so a small image makes a photo of realistic size.
    QImage image(96, 72, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, seed);
        }
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QByteArray line = "PHOTO;ENCODING=b;TYPE=PNG:" + buffer.data().toBase64();
    QByteArray folded;
    for (int i = 0; i < line.size(); i += 74) {
        folded += (i ? " " : "") + line.mid(i, 74) + "\r\n";
    }
    return folded;
}

QByteArray typicalCard(int i, bool withPhoto)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:bench-" + n + "\r\nFN:Person Number " + n + "\r\nN:Number " + n
        + ";Person;;;\r\nEMAIL;TYPE=INTERNET,HOME:person" + n + "@example.org\r\nEMAIL;TYPE=WORK:p" + n
        + "@work.example.com\r\nTEL;TYPE=CELL:+41 79 555 " + n + "\r\nORG:Example Works\r\nCATEGORIES:Friends,Work\r\n"
          "NOTE:Met at the conference\\, second day.\r\n";
    if (withPhoto) {
        static const QByteArray photo = photoLine();
        card += photo;
    }
    return card + "END:VCARD\r\n";
}

/** A vdir of @p files cards in ten collections, made once per size and photo percentage. */
const QTemporaryDir &vdir(int files, int photoPercent)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> dirs;
    auto &dir = dirs[{files, photoPercent}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < files; ++i) {
            const QString collection = dir->filePath(QStringLiteral("collection-%1").arg(i % Collections));
            QDir().mkpath(collection);
            QFile file(collection + QStringLiteral("/contact-%1.vcf").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(typicalCard(i, photoPercent > 0 && i % 100 < photoPercent));
        }
    }
    return *dir;
}

void BM_ReadBytes(benchmark::State &state)
{
    const int files = int(state.range(0));
    const QTemporaryDir &dir = vdir(files, int(state.range(1)));
    for (auto _ : state) {
        qint64 bytes = 0;
        QDirIterator it(dir.path(), {QStringLiteral("*.vcf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            file.open(QIODevice::ReadOnly);
            bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * files);
}

/** Runs a store over the vdir until @p finished, which the store emits once. */
template<typename Signal>
void runStore(benchmark::State &state, Signal finished)
{
    const int files = int(state.range(0));
    const QTemporaryDir &dir = vdir(files, int(state.range(1)));
    for (auto _ : state) {
        auto store = std::make_unique<VCardStore>(VCardFolders({dir.path()}), VCardStore::Watching::On);
        QEventLoop loop;
        QObject::connect(store.get(), finished, &loop, &QEventLoop::quit);
        store->start();
        loop.exec();
        // Tearing the store down is no part of the work measured.
        state.PauseTiming();
        if (store->contacts().size() != files) {
            state.SkipWithError("the store did not read every file");
        }
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * files);
}

void BM_InitialFetch(benchmark::State &state)
{
    runStore(state, &VCardStore::loaded);
}

void BM_FetchAndWatch(benchmark::State &state)
{
    runStore(state, &VCardStore::rescanned);
}

const std::vector<std::pair<int, int>> s_books{{10000, 0}, {10000, 10}, {100000, 0}};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Grouped by book, so that each is written once.
    for (const auto &book : s_books) {
        for (const auto &run : {std::make_pair("BM_ReadBytes", BM_ReadBytes), std::make_pair("BM_InitialFetch", BM_InitialFetch),
                                std::make_pair("BM_FetchAndWatch", BM_FetchAndWatch)}) {
            benchmark::RegisterBenchmark(run.first, run.second)->Args({book.first, book.second})->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto &book : s_books) {
        const std::string args = "/" + std::to_string(book.first) + "/" + std::to_string(book.second);
        const std::string label = std::to_string(book.first) + " cards, " + std::to_string(book.second) + "% photos: ";
        reporter.printRatio(label + "first listing / reading the bytes", "BM_InitialFetch" + args, "BM_ReadBytes" + args);
        reporter.printRatio(label + "listing and watches / listing", "BM_FetchAndWatch" + args, "BM_InitialFetch" + args);
    }
    benchmark::Shutdown();
    return 0;
}
