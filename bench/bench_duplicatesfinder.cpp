// SPDX-License-Identifier: LGPL-2.1-or-later
// The whole-model duplicate search over books of 1,000, 10,000 and 50,000 persons, 5 % of
// them carrying the name of an earlier person. Each search runs beside one pass that reads
// every person's name, the part of its work no search can avoid, and, up to 10,000 persons,
// beside comparing every pair of persons; the run ends with the ratios between them.
//   bench_duplicatesfinder [--benchmark_filter=...]

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "duplicatessearch.h"
#include "namedbook.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Orvel;

namespace
{
const int s_duplicateEvery = 20;
const int s_largestAllPairs = 10000;

std::unique_ptr<PersonsModel> s_model;
int s_modelSize = -1;

void buildBook(int size)
{
    if (s_modelSize == size) {
        return;
    }
    s_model.reset();
    registerNamedBook(size, s_duplicateEvery);
    s_model = std::make_unique<PersonsModel>();
    s_modelSize = size;
}

AbstractContact::Ptr contactAt(int row)
{
    return s_model->index(row, 0).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
}

void BM_ReadNames(benchmark::State &state)
{
    buildBook(int(state.range(0)));
    for (auto _ : state) {
        int named = 0;
        for (int row = 0, rows = s_model->rowCount(); row < rows; ++row) {
            named += contactAt(row)->customProperty(AbstractContact::NameProperty).isValid() ? 1 : 0;
        }
        benchmark::DoNotOptimize(named);
    }
}

void BM_FindDuplicates(benchmark::State &state)
{
    buildBook(int(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        found = searchDuplicates(s_model.get()).size();
    }
    state.counters["matches"] = found;
}

// Every later row against every earlier one, as a search without buckets does it.
void BM_AllPairs(benchmark::State &state)
{
    buildBook(int(state.range(0)));
    int found = 0;
    for (auto _ : state) {
        QList<Match> results;
        AbstractContact::List seen;
        for (int row = 0, rows = s_model->rowCount(); row < rows; ++row) {
            const AbstractContact::Ptr contact = contactAt(row);
            for (int earlier = 0; earlier < seen.size(); ++earlier) {
                const QList<Match::MatchReason> reasons = Match::matchAt(contact, seen.at(earlier));
                if (!reasons.isEmpty()) {
                    results.append(Match(reasons, s_model->index(row, 0), s_model->index(earlier, 0)));
                }
            }
            seen.append(contact);
        }
        found = results.size();
    }
    state.counters["matches"] = found;
}

const std::vector<int> s_sizes{1000, 10000, 50000};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);

    // Grouped by size, so that each book is built once.
    for (const int size : s_sizes) {
        benchmark::RegisterBenchmark("BM_ReadNames", BM_ReadNames)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("BM_FindDuplicates", BM_FindDuplicates)->Arg(size)->Unit(benchmark::kMillisecond);
        if (size <= s_largestAllPairs) {
            benchmark::RegisterBenchmark("BM_AllPairs", BM_AllPairs)->Arg(size)->Iterations(1)->Unit(benchmark::kMillisecond);
        }
    }

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int size : s_sizes) {
        const std::string arg = "/" + std::to_string(size);
        const std::string persons = std::to_string(size) + " persons: ";
        reporter.printRatio(persons + "search / reading the names", "BM_FindDuplicates" + arg, "BM_ReadNames" + arg);
        reporter.printRatio(persons + "every pair / search", "BM_AllPairs" + arg + "/iterations:1", "BM_FindDuplicates" + arg);
    }
    s_model.reset();
    benchmark::Shutdown();
    return 0;
}
