// SPDX-License-Identifier: LGPL-2.1-or-later
// What it costs a running application to follow a merge that another process makes in
// the shared person database, beside what its own merge costs: 100,000 contacts, 10,000
// of them in stored persons, with and without a persons model open over them.
//
// Both are measured in CPU time of this process: an own merge from the call to its
// return, with every announcement handled; another process's merge from the moment it
// has committed until this process has announced both contacts. Waiting for the file
// events and for the disk is no work, so it is left out.
//   bench_externalmerge [--benchmark_filter=...]

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include "benchpersons.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using namespace Orvel;

namespace
{
const int s_contactCount = 100000;
const int s_storedPersonCount = 10000;
const QString s_helperOption = QStringLiteral("--merge-helper");
const QString s_setupConnection = QStringLiteral("benchSetup");

TestDataSource *s_source = nullptr;
QProcess *s_helper = nullptr;
// Contacts s_nextLoneContact and above are in no stored person yet.
int s_nextLoneContact = 0;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Persons 1 to 10,000 of two or three contacts each.
void storePersons(const QString &databasePath)
{
    s_nextLoneContact = storeBenchPersons(databasePath, s_setupConnection, s_storedPersonCount);
}

/** The other process: merges the pairs it is sent on its own connection and answers each. */
int runMergeHelper(const QString &databasePath)
{
    PersonManager manager(databasePath);
    QTextStream in(stdin);
    QTextStream out(stdout);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        out << manager.mergeContacts(line.split(QLatin1Char(' '))) << Qt::endl;
    }
    return 0;
}

QStringList nextPair()
{
    const int first = s_nextLoneContact;
    s_nextLoneContact += 2;
    return {benchContactUri(first), benchContactUri(first + 1)};
}

bool mergeInOtherProcess(const QStringList &pair)
{
    s_helper->write(pair.join(QLatin1Char(' ')).toUtf8() + '\n');
    s_helper->waitForBytesWritten();
    while (!s_helper->canReadLine()) {
        if (!s_helper->waitForReadyRead(60000)) {
            return false;
        }
    }
    return s_helper->readLine().startsWith("orvel://");
}

std::unique_ptr<PersonsModel> openModel(bool withModel)
{
    if (!withModel) {
        return nullptr;
    }
    auto model = std::make_unique<PersonsModel>();
    while (!model->isInitialized()) {
        QCoreApplication::processEvents();
    }
    return model;
}

void BM_OwnMerge(benchmark::State &state)
{
    const auto model = openModel(state.range(0) != 0);
    int announced = 0;
    const QMetaObject::Connection counter = QObject::connect(PersonManager::instance(), &PersonManager::contactAddedToPerson, [&announced] {
        ++announced;
    });
    for (auto _ : state) {
        const QStringList pair = nextPair();
        const double start = threadCpuSeconds();
        if (mergeContacts(pair).isNull()) {
            state.SkipWithError("merge failed");
        }
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    QObject::disconnect(counter);
    if (announced != 2 * state.iterations()) {
        state.SkipWithError("not every contact was announced");
    }
}

void BM_OtherProcessMerge(benchmark::State &state)
{
    const auto model = openModel(state.range(0) != 0);
    int announced = 0;
    const QMetaObject::Connection counter = QObject::connect(PersonManager::instance(), &PersonManager::contactAddedToPerson, [&announced] {
        ++announced;
    });
    for (auto _ : state) {
        if (!mergeInOtherProcess(nextPair())) {
            state.SkipWithError("merge in the other process failed");
            break;
        }
        const int expected = announced + 2;
        const double start = threadCpuSeconds();
        while (announced < expected) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    QObject::disconnect(counter);
}
}

BENCHMARK(BM_OwnMerge)->Arg(0)->Arg(1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OtherProcessMerge)->Arg(0)->Arg(1)->Iterations(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == s_helperOption) {
        return runMergeHelper(arguments.at(2));
    }
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("persondb"));
    PersonManager::instance(databasePath);
    storePersons(databasePath);

    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    s_source = new TestDataSource(QStringLiteral("bench"));
    for (int i = 0; i < s_contactCount; ++i) {
        s_source->store()->insertContactQuietly(benchContactUri(i), {{AbstractContact::NameProperty, QStringLiteral("Person %1").arg(i)}});
    }
    s_source->store()->finishInitialFetch(true);
    PersonPluginManager::addDataSource(s_source->dataSourceId(), s_source);

    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QCoreApplication::applicationFilePath(), {s_helperOption, databasePath});
    if (!helper.waitForStarted()) {
        qFatal("cannot start the merging process");
    }
    s_helper = &helper;

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("other process's merge / own merge, no model", "BM_OtherProcessMerge/0/iterations:200/manual_time",
                        "BM_OwnMerge/0/iterations:200/manual_time");
    reporter.printRatio("other process's merge / own merge, with model", "BM_OtherProcessMerge/1/iterations:200/manual_time",
                        "BM_OwnMerge/1/iterations:200/manual_time");
    reporter.printRatio("other process's merge with model / without", "BM_OtherProcessMerge/1/iterations:200/manual_time",
                        "BM_OtherProcessMerge/0/iterations:200/manual_time");
    benchmark::Shutdown();
    helper.closeWriteChannel();
    helper.waitForFinished();
    return 0;
}
