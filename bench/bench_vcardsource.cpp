// SPDX-License-Identifier: LGPL-2.1-or-later
// The vCard source over a vdir of 10,000 and 100,000 files in ten collections, beside
// reading the same files' bytes: its first listing, and the listing followed by the file
// watches and the rescan they schedule, which is what a program waits for before the
// source follows changes. Arguments: the number of cards, and the percentage of cards
// that carry a PNG photo of about 20 kB.
//
// BM_PeakMemory reads books once and reports the peak and the kept resident memory of the
// process per byte of the files read: 100,000 cards of about 840 bytes, a tenth of them
// with a photo, one file each; one file of 40 MiB of the smallest cards, which the
// source's memory limit leaves it to read; and one or two files of 100 MiB of them.
//
// BM_LongestGuiPause loads 100,000 realistic cards (bench/realisticcards.h) in ten
// collections and reports the longest time the loading thread's event loop went without
// a pass (a timer ticking every millisecond), up to the rescan after the watches.
// BM_SplitCards splits and checks those cards' texts, as the reading of their files does.
// BM_SaveEdit changes the note of one card in a collection of 100 and of 50,000 cards.
//   bench_vcardsource [--benchmark_filter=...]
#include "noisepng.h"
#include "ratioreporter.h"
#include "realisticcards.h"
#include "vcardcontactmapping.h"
#include "vcardfolders.h"
#include "vcardstore.h"

#include "vcardparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace
{
constexpr int Collections = 10;

QByteArray photoLine()
{
    QByteArray line = "PHOTO;ENCODING=b;TYPE=PNG:" + noisePng(QSize(96, 72)).toBase64();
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

/** The card of typicalCard() with the address, birthday and longer note of a full address book entry. */
QByteArray fullCard(int i, bool withPhoto)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray card = typicalCard(i, withPhoto);
    card.insert(card.indexOf("END:VCARD"),
                "ADR;TYPE=HOME:;;Long Street " + n + ";Sometown;;8000;Switzerland\r\nADR;TYPE=WORK:;;Works Lane 1;Othertown;;"
                "8001;Switzerland\r\nTEL;TYPE=HOME:+41 44 555 " + n + "\r\nTEL;TYPE=WORK:+41 44 666 " + n
                + "\r\nBDAY:1980-04-12\r\nTITLE:Senior Engineer\r\nURL:https://example.org/people/" + n
                + "\r\nIMPP:xmpp:person" + n + "@example.org\r\nX-SOCIALPROFILE;TYPE=social:https://social.example.org/@person" + n
                + "\r\nROLE:Team lead of the northern region\r\nLANG:de-CH\r\nNICKNAME:Pat\r\n"
                  "NOTE:Prefers e-mail. Knows the team from the old project\\, and asked to be called in spring.\r\n");
    return card;
}

/** A book of the memory runs, made once: its folder and the number of bytes in its files. */
struct MemoryBook {
    std::unique_ptr<QTemporaryDir> dir;
    qint64 bytes = 0;
};

/** @p cards full cards, one file each, in ten collections; @p photoPercent of them with a photo. */
MemoryBook fullBook(int cards, int photoPercent)
{
    MemoryBook book{std::make_unique<QTemporaryDir>(), 0};
    for (int i = 0; i < cards; ++i) {
        const QString collection = book.dir->filePath(QStringLiteral("collection-%1").arg(i % Collections));
        QDir().mkpath(collection);
        QFile file(collection + QStringLiteral("/contact-%1.vcf").arg(i));
        file.open(QIODevice::WriteOnly);
        book.bytes += file.write(fullCard(i, i % 100 < photoPercent));
    }
    return book;
}

/** @p files files of @p mib MiB each, of the smallest cards a file can hold, all different and without UID. */
MemoryBook tinyCardFiles(int files, int mib)
{
    MemoryBook book{std::make_unique<QTemporaryDir>(), 0};
    int number = 0;
    for (int f = 0; f < files; ++f) {
        QByteArray data;
        data.reserve(mib * 1024 * 1024 + 64);
        while (data.size() < mib * 1024 * 1024) {
            data += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QByteArray::number(++number, 36) + "\r\nEND:VCARD\r\n";
        }
        QFile file(book.dir->filePath(QStringLiteral("tiny-%1.vcf").arg(f)));
        file.open(QIODevice::WriteOnly);
        book.bytes += file.write(data);
    }
    return book;
}

/** The line @p field of /proc/self/status, in bytes. */
qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return 0;
}

/** Reads the book @p name, made by @p make, into a store once, and reports its memory per byte of the files. */
void BM_PeakMemory(benchmark::State &state, const std::string &name, const std::function<MemoryBook()> &make)
{
    static std::map<std::string, MemoryBook> books;
    MemoryBook &book = books[name];
    if (!book.dir) {
        book = make();
    }
    for (auto _ : state) {
        // What earlier runs freed goes back to the system, and the peak starts from now.
        ::malloc_trim(0);
        const qint64 before = statusBytes("VmRSS:");
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1) {
            state.SkipWithError("cannot reset the peak of resident memory");
            return;
        }
        clear.close();
        auto store = std::make_unique<VCardStore>(VCardFolders({book.dir->path()}), VCardStore::Watching::Off);
        QEventLoop loop;
        QObject::connect(store.get(), &VCardStore::loaded, &loop, &QEventLoop::quit);
        store->start();
        loop.exec();
        const qint64 peak = statusBytes("VmHWM:") - before;
        const qint64 kept = statusBytes("VmRSS:") - before;
        state.counters["contacts"] = double(store->contacts().size());
        state.counters["input_MB"] = double(book.bytes) / 1e6;
        state.counters["peak_MB"] = double(peak) / 1e6;
        state.counters["peak_per_byte"] = double(peak) / double(book.bytes);
        state.counters["kept_per_byte"] = double(kept) / double(book.bytes);
        store.reset();
    }
}

/** A vdir of @p cards realistic cards, one file each, in @p collections collections, made once per size. */
const QTemporaryDir &realisticVdir(int cards, int collections)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> dirs;
    auto &dir = dirs[{cards, collections}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < cards; ++i) {
            const QString collection = dir->filePath(QStringLiteral("collection-%1").arg(i % collections));
            QDir().mkpath(collection);
            RealisticCards::write(collection + QStringLiteral("/card-%1.vcf").arg(i), i);
        }
    }
    return *dir;
}

void BM_LongestGuiPause(benchmark::State &state)
{
    const int cards = int(state.range(0));
    const QTemporaryDir &dir = realisticVdir(cards, Collections);
    for (auto _ : state) {
        auto store = std::make_unique<VCardStore>(VCardFolders({dir.path()}), VCardStore::Watching::On);
        QEventLoop loop;
        QObject::connect(store.get(), &VCardStore::rescanned, &loop, &QEventLoop::quit);
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        sinceTick.start();
        ticks.start();
        store->start();
        loop.exec();
        longest = std::max(longest, sinceTick.elapsed());
        state.PauseTiming();
        if (store->contacts().size() != cards) {
            state.SkipWithError("the store did not read every file");
        }
        state.counters["longest_pause_ms"] = double(longest);
        store.reset();
        state.ResumeTiming();
    }
}

void BM_SplitCards(benchmark::State &state)
{
    const int cards = int(state.range(0));
    QVector<QByteArray> texts;
    texts.reserve(cards);
    for (int i = 0; i < cards; ++i) {
        texts.append(RealisticCards::card(i));
    }
    for (auto _ : state) {
        int split = 0;
        for (const QByteArray &text : qAsConst(texts)) {
            split += VCardParser::cardTexts(text, nullptr).size();
        }
        if (split != cards) {
            state.SkipWithError("a card was refused");
        }
    }
    state.SetItemsProcessed(state.iterations() * cards);
}

void BM_SaveEdit(benchmark::State &state)
{
    const int cards = int(state.range(0));
    const QTemporaryDir &dir = realisticVdir(cards, 1);
    VCardStore store(VCardFolders({dir.path()}), VCardStore::Watching::Off);
    QEventLoop loop;
    QObject::connect(&store, &VCardStore::loaded, &loop, &QEventLoop::quit);
    store.start();
    loop.exec();
    const QString uri = store.contacts().firstKey();
    int edit = 0;
    for (auto _ : state) {
        if (!store.writeProperty(uri, Orvel::AbstractContact::NoteProperty, QStringLiteral("Edit %1").arg(++edit))) {
            state.SkipWithError("the edit was not saved");
            return;
        }
    }
}

const std::vector<std::pair<const char *, std::function<MemoryBook()>>> s_memoryBooks{
    {"100000 full cards, 10% photos", [] { return fullBook(100000, 10); }},
    {"1 file of 40 MiB of tiny cards", [] { return tinyCardFiles(1, 40); }},
    {"1 file of 100 MiB of tiny cards", [] { return tinyCardFiles(1, 100); }},
    {"2 files of 100 MiB of tiny cards", [] { return tinyCardFiles(2, 100); }},
};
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
    benchmark::RegisterBenchmark("BM_LongestGuiPause", BM_LongestGuiPause)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SplitCards", BM_SplitCards)->Arg(100000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveEdit", BM_SaveEdit)->Arg(100)->Arg(50000)->Unit(benchmark::kMillisecond);
    for (const auto &book : s_memoryBooks) {
        const std::string name = book.first;
        const auto make = book.second;
        benchmark::RegisterBenchmark(("BM_PeakMemory/" + name).c_str(),
                                     [name, make](benchmark::State &state) { BM_PeakMemory(state, name, make); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto &book : s_books) {
        const std::string args = "/" + std::to_string(book.first) + "/" + std::to_string(book.second);
        const std::string label = std::to_string(book.first) + " cards, " + std::to_string(book.second) + "% photos: ";
        reporter.printRatio(label + "first listing / reading the bytes", "BM_InitialFetch" + args, "BM_ReadBytes" + args);
        reporter.printRatio(label + "listing and watches / listing", "BM_FetchAndWatch" + args, "BM_InitialFetch" + args);
    }
    reporter.printRatio("saving an edit, collection of 50000 / of 100 cards", "BM_SaveEdit/50000", "BM_SaveEdit/100");
    benchmark::Shutdown();
    return 0;
}
