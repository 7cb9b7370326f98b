// The vCard source's initial fetch of a vdir of 10,000 files, beside reading the same
// files' bytes. Argument: the percentage of cards that carry a PNG photo of about 20 kB.
#include "vcarddatasource.h"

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

namespace
{
constexpr int Files = 10000;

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

/** A vdir of Files cards in ten collections, made once per photo percentage. */
const QTemporaryDir &vdir(int photoPercent)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    auto &dir = dirs[photoPercent];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < Files; ++i) {
            const QString collection = dir->filePath(QStringLiteral("collection-%1").arg(i % 10));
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
    const QTemporaryDir &dir = vdir(int(state.range(0)));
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
    state.SetItemsProcessed(state.iterations() * Files);
}

void BM_InitialFetch(benchmark::State &state)
{
    const QTemporaryDir &dir = vdir(int(state.range(0)));
    qputenv("LUMOPEOPLE_VCARD_PATH", dir.path().toUtf8());
    for (auto _ : state) {
        auto source = std::make_unique<VCardDataSource>(nullptr, QVariantList());
        QSharedPointer<Orvel::AllContactsMonitor> monitor = source->allContactsMonitor();
        QEventLoop loop;
        QObject::connect(monitor.data(), &Orvel::AllContactsMonitor::initialFetchComplete, &loop, &QEventLoop::quit);
        loop.exec();
        // Tearing the source down is no part of the fetch.
        state.PauseTiming();
        if (monitor->contacts().size() != Files) {
            state.SkipWithError("the source did not read every file");
        }
        monitor.reset();
        source.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Files);
}
}

BENCHMARK(BM_ReadBytes)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitialFetch)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
