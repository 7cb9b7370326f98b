// SPDX-License-Identifier: LGPL-2.1-or-later
// The extended duplicates search on generated, labelled address books (labelledbook.h).
// Quality: precision and recall of the exact rule and of the extended mode on 10,000
// persons, and how many strong matches are correct. Speed: the extended search over
// 50,000 persons beside one pass reading every name, e-mail address and phone number of
// the model, the part of its work no search can avoid.
//   bench_extendedduplicates [--benchmark_filter=...]
// Run it under LC_ALL=C and LC_ALL=en_US.UTF-8: the locale decides how phone numbers are read.

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "labelledbook.h"
#include "duplicatessearch.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace Orvel;

namespace
{
const quint32 s_seed = 20240611;
const int s_qualityPersons = 10000;
const int s_speedPersons = 50000;

std::unique_ptr<PersonsModel> s_model;
// The human of each contact, by contact URI.
QHash<QString, int> s_humanOf;

void buildBook(int size)
{
    s_model.reset();
    s_humanOf.clear();
    auto *const source = new TestDataSource(QStringLiteral("bench"));
    const LabelledBook book(size, s_seed);
    for (int i = 0; i < book.cards().size(); ++i) {
        const LabelledBook::Card &card = book.cards().at(i);
        const QString uri = QStringLiteral("bench:%1").arg(i, 6, 10, QLatin1Char('0'));
        source->store()->insertContactQuietly(uri, {{AbstractContact::NameProperty, card.name},
                                                    {AbstractContact::AllEmailsProperty, card.emails},
                                                    {AbstractContact::AllPhoneNumbersProperty, card.phones}});
        s_humanOf.insert(uri, card.human);
    }
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    s_model = std::make_unique<PersonsModel>();
}

int humanAt(const QPersistentModelIndex &index)
{
    return s_humanOf.value(index.data(PersonsModel::PersonUriRole).toString(), -1);
}

// One line of the quality table: the matches proposed, with precision and recall.
void printQuality(const char *label, const QList<Match> &matches, qint64 truePairs)
{
    qint64 correct = 0;
    for (const Match &match : matches) {
        correct += humanAt(match.firstIndex) == humanAt(match.secondIndex) ? 1 : 0;
    }
    const double precision = matches.isEmpty() ? 1.0 : double(correct) / matches.size();
    const double recall = truePairs == 0 ? 1.0 : double(correct) / truePairs;
    std::printf("%-16s %8d proposed %8lld correct  precision %.4f  recall %.4f\n", label, int(matches.size()), static_cast<long long>(correct),
                precision, recall);
}

QList<Match> strongOnly(const QList<Match> &matches)
{
    QList<Match> strong;
    for (const Match &match : matches) {
        if (match.confidence() == Match::StrongConfidence) {
            strong.append(match);
        }
    }
    return strong;
}

void reportQuality()
{
    buildBook(s_qualityPersons);
    QHash<int, int> cardsOfHuman;
    for (const int human : qAsConst(s_humanOf)) {
        ++cardsOfHuman[human];
    }
    qint64 truePairs = 0;
    for (const int cards : qAsConst(cardsOfHuman)) {
        truePairs += qint64(cards) * (cards - 1) / 2;
    }
    std::printf("Quality on %d persons (seed %u), %lld pairs of one human:\n", s_qualityPersons, s_seed, static_cast<long long>(truePairs));
    printQuality("exact", searchDuplicates(s_model.get(), DuplicatesFinder::ExactMode), truePairs);
    const QList<Match> extended = searchDuplicates(s_model.get(), DuplicatesFinder::ExtendedMode);
    // All of them is what the merge dialog and "duplicates --all" propose.
    printQuality("extended", extended, truePairs);
    printQuality("extended strong", strongOnly(extended), truePairs);
}

void BM_ReadEvidence(benchmark::State &state)
{
    for (auto _ : state) {
        int values = 0;
        for (int row = 0, rows = s_model->rowCount(); row < rows; ++row) {
            const auto contact = s_model->index(row, 0).data(PersonsModel::PersonVCardRole).value<AbstractContact::Ptr>();
            values += contact->customProperty(AbstractContact::NameProperty).toString().size();
            values += contact->customProperty(AbstractContact::AllEmailsProperty).toStringList().size();
            values += contact->customProperty(AbstractContact::AllPhoneNumbersProperty).toStringList().size();
        }
        benchmark::DoNotOptimize(values);
    }
}

void BM_ExtendedSearch(benchmark::State &state)
{
    int found = 0;
    for (auto _ : state) {
        found = searchDuplicates(s_model.get(), DuplicatesFinder::ExtendedMode).size();
    }
    state.counters["matches"] = found;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);

    initializeBenchmarks(&argc, argv);
    // Numbers without country code are read in the locale's country: runs under "C"
    // (no country, such numbers only compared by their tails) and under a locale with
    // a country ("LC_ALL=en_US.UTF-8") do different work.
    std::printf("System locale %s (phone numbers without country code are read in its country)\n", qPrintable(QLocale::system().name()));
    reportQuality();
    buildBook(s_speedPersons);
    benchmark::RegisterBenchmark("BM_ReadEvidence", BM_ReadEvidence)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ExtendedSearch", BM_ExtendedSearch)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("50000 persons: extended search / reading the evidence", "BM_ExtendedSearch", "BM_ReadEvidence");
    s_model.reset();
    benchmark::Shutdown();
    return 0;
}
