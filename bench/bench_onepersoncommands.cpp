// SPDX-License-Identifier: LGPL-2.1-or-later
// The lumopeople tool's commands about one person (show, merge, unmerge) over a generated
// address book of LUMO_BENCH_CARDS cards (default 100,000; bench/generatedcards.h), beside
// `list` of the same book. Each run is a whole process, timed from start to exit.
//
// A command about one person reads only its person's files while the vCard source's
// folder index is current; the first command after a change reads every file and writes
// the index anew, which "after a change" measures by removing the index before each run.
#include "generatedcards.h"
#include "ratioreporter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace
{
/** One generated address book, made once for the whole program, with a cache of its own. */
struct AddressBook {
    QTemporaryDir dir;
    QString contacts;
    QString cache;
    QString database;
};

const AddressBook &addressBook()
{
    static const std::unique_ptr<AddressBook> s_book = [] {
        auto book = std::make_unique<AddressBook>();
        book->contacts = book->dir.filePath(QStringLiteral("contacts"));
        book->cache = book->dir.filePath(QStringLiteral("cache"));
        book->database = book->dir.filePath(QStringLiteral("persondb"));
        QDir().mkpath(book->contacts + QStringLiteral("/personal"));
        QDir().mkpath(book->contacts + QStringLiteral("/work"));
        for (int i = 0; i < GeneratedCards::count(); ++i) {
            if (!GeneratedCards::write(GeneratedCards::path(book->contacts, i), i, GeneratedCards::name(i))) {
                std::fprintf(stderr, "cannot write the cards\n");
                std::exit(1);
            }
        }
        return book;
    }();
    return *s_book;
}

/** Runs the tool with @p arguments over the address book; its wall time in seconds, or -1 when it failed. */
double runTool(const QStringList &arguments)
{
    const AddressBook &book = addressBook();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LUMOPEOPLE_VCARD_PATH"), book.contacts);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), book.cache);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(LUMOPEOPLE_TOOL), QStringList{QStringLiteral("--database"), book.database} + arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void measure(benchmark::State &state, const std::function<QStringList(int)> &arguments, bool removeIndex = false)
{
    int iteration = 0;
    for (auto _ : state) {
        if (removeIndex) {
            QDir(addressBook().cache).removeRecursively();
        }
        const double seconds = runTool(arguments(iteration++));
        if (seconds < 0) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

QString cardFile(int number)
{
    return GeneratedCards::path(addressBook().contacts, number);
}

void BM_List(benchmark::State &state)
{
    measure(state, [](int) {
        return QStringList{QStringLiteral("list")};
    });
}

void BM_ShowAfterAChange(benchmark::State &state)
{
    measure(
        state,
        [](int) {
            return QStringList{QStringLiteral("show"), cardFile(7)};
        },
        true);
}

void BM_Show(benchmark::State &state)
{
    measure(state, [](int iteration) {
        return QStringList{QStringLiteral("show"), cardFile(1000 + iteration)};
    });
}

// Each run merges two cards no person holds yet, and the unmerges take them apart again in
// the same order. The pairs are counted across repetitions, which must not merge a pair twice.
int s_mergedPairs = 0;
int s_unmergedPairs = 0;

void BM_Merge(benchmark::State &state)
{
    measure(state, [](int) {
        const int pair = s_mergedPairs++;
        return QStringList{QStringLiteral("merge"), cardFile(2000 + 2 * pair), cardFile(2001 + 2 * pair)};
    });
}

void BM_Unmerge(benchmark::State &state)
{
    measure(state, [](int) {
        return QStringList{QStringLiteral("unmerge"), cardFile(2000 + 2 * s_unmergedPairs++)};
    });
}

BENCHMARK(BM_List)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowAfterAChange)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Show)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unmerge)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    initializeBenchmarks(&argc, argv);
    std::printf("generating %d cards...\n", GeneratedCards::count());
    addressBook();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string list = "BM_List/iterations:3/manual_time";
    std::printf("\n");
    reporter.printRatio("show after a change (every file read) / list", "BM_ShowAfterAChange/iterations:3/manual_time", list);
    reporter.printRatio("show / list", "BM_Show/iterations:10/manual_time", list);
    reporter.printRatio("merge / list", "BM_Merge/iterations:10/manual_time", list);
    reporter.printRatio("unmerge / list", "BM_Unmerge/iterations:10/manual_time", list);
    return 0;
}
