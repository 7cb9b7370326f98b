// SPDX-License-Identifier: LGPL-2.1-or-later
// Merges made by separate short-lived processes on one database file, as from the
// command-line tool: the cost of a merge and the size of the write-ahead log after the
// 1st, 1,000th and 5,000th process. A database that keeps every process's log frames
// makes each later process slower than the first. Each mark runs alone on the file, and
// beside a program that keeps the file open, as a running application does: then no
// process is the last connection, which SQLite folds the log back for.
//   bench_mergeprocesses [--benchmark_filter=...]
#include "ratioreporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// Timed merges at each mark; the merges before a mark are made untimed.
const int s_timedMerges = 20;

struct Database {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("persondb"));
    int merges = 0;
};

enum Company { Alone, BesideAnOpenConnection };
const QString s_openConnection = QStringLiteral("openConnection");

Database &database(Company company)
{
    static Database alone;
    static Database shared;
    return company == Alone ? alone : shared;
}

bool mergeInNewProcess(Database &db)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_mergeonce"));
    const int exitCode = QProcess::execute(program, {db.path, QString::number(++db.merges)});
    return exitCode == 0;
}

// Another program's connection that has read the file once and stays open and idle.
bool keepOpen(const Database &db)
{
    if (QSqlDatabase::contains(s_openConnection)) {
        return true;
    }
    QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_openConnection);
    connection.setDatabaseName(db.path);
    QSqlQuery query(connection);
    return connection.open() && query.exec(QStringLiteral("SELECT COUNT(*) FROM persons")) && query.next();
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// The merges up to the mark given as first argument, untimed, then timed merges from it.
void BM_MergeProcess(benchmark::State &state)
{
    const int mark = int(state.range(0));
    const auto company = Company(state.range(1));
    Database &db = database(company);
    while (db.merges < mark - 1) {
        if (!mergeInNewProcess(db) || (company == BesideAnOpenConnection && !keepOpen(db))) {
            state.SkipWithError("an untimed merge failed");
            return;
        }
    }
    for (auto _ : state) {
        if (!mergeInNewProcess(db) || (company == BesideAnOpenConnection && !keepOpen(db))) {
            state.SkipWithError("merge failed");
        }
    }
    state.counters["wal_KiB"] = double(fileSize(db.path + QStringLiteral("-wal"))) / 1024;
    state.counters["db_KiB"] = double(fileSize(db.path)) / 1024;
}
}

BENCHMARK(BM_MergeProcess)
    ->ArgsProduct({{1, 1000, 5000}, {Alone, BesideAnOpenConnection}})
    ->Iterations(s_timedMerges)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    initializeBenchmarks(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("merge process at 1,000 / at 1, alone", "BM_MergeProcess/1000/0/iterations:20", "BM_MergeProcess/1/0/iterations:20");
    reporter.printRatio("merge process at 5,000 / at 1, alone", "BM_MergeProcess/5000/0/iterations:20", "BM_MergeProcess/1/0/iterations:20");
    reporter.printRatio("merge process at 1,000 / at 1, file kept open", "BM_MergeProcess/1000/1/iterations:20", "BM_MergeProcess/1/1/iterations:20");
    reporter.printRatio("merge process at 5,000 / at 1, file kept open", "BM_MergeProcess/5000/1/iterations:20", "BM_MergeProcess/1/1/iterations:20");
    benchmark::Shutdown();
    return 0;
}
