// The persons model at the size of a large address book: 100,000 contacts, 10,000 of
// them in stored persons of two or three. Each measurement runs beside the part of its
// work that no model can avoid, and the run ends with the ratios between them.
//   bench_personsmodel [--benchmark_filter=...]

#include "global.h"
#include "personmanager.h"
#include "personpluginmanager.h"
#include "personsmodel.h"
#include "personssortfilterproxymodel.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

using namespace Orvel;

namespace
{
const int s_contactCount = 100000;
const int s_storedPersonCount = 10000;
const int s_mergeCount = 1000;
const QString s_setupConnection = QStringLiteral("benchSetup");

TestDataSource *s_source = nullptr;
// Contacts s_firstLoneContact and above belong to no stored person.
int s_firstLoneContact = 0;
double s_contactBytes = 0;

QString contactUri(int number)
{
    return QStringLiteral("bench:%1").arg(number);
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Persons 1 to 10,000 of two or three contacts each, written in one transaction.
void storePersons(const QString &databasePath)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_setupConnection);
        db.setDatabaseName(databasePath);
        if (!db.open()) {
            qFatal("cannot open the benchmark database");
        }
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO persons VALUES (?, ?)"));
        int contact = 0;
        for (int person = 1; person <= s_storedPersonCount; ++person) {
            for (int member = 0, size = 2 + person % 2; member < size; ++member) {
                insert.bindValue(0, contactUri(contact++));
                insert.bindValue(1, person);
                insert.exec();
            }
        }
        db.commit();
        s_firstLoneContact = contact;
    }
}

// Drops the persons that a merge benchmark made.
void dropMergedPersons()
{
    QSqlQuery query(QSqlDatabase::database(s_setupConnection));
    query.exec(QStringLiteral("DELETE FROM persons WHERE personID > %1").arg(s_storedPersonCount));
}

void waitForInitialization(PersonsModel &model)
{
    while (!model.isInitialized()) {
        QCoreApplication::processEvents();
    }
}

// The inputs of a load: the source's contacts, walked once, and the stored persons.
void BM_LoadInputs(benchmark::State &state)
{
    for (auto _ : state) {
        const QSharedPointer<AllContactsMonitor> monitor = s_source->allContactsMonitor();
        const QMap<QString, AbstractContact::Ptr> contacts = monitor->contacts();
        int live = 0;
        for (auto it = contacts.constBegin(); it != contacts.constEnd(); ++it) {
            live += it.value() ? 1 : 0;
        }
        const QMultiHash<QString, QString> persons = PersonManager::instance()->allPersons();
        benchmark::DoNotOptimize(live);
        benchmark::DoNotOptimize(persons.size());
    }
}

void BM_LoadModel(benchmark::State &state)
{
    double heapPerContact = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heapInUse();
        state.ResumeTiming();
        auto model = std::make_unique<PersonsModel>();
        waitForInitialization(*model);
        state.PauseTiming();
        heapPerContact = double(heapInUse() - before) / s_contactCount;
        if (model->rowCount() != s_contactCount - s_firstLoneContact + s_storedPersonCount) {
            state.SkipWithError("unexpected row count");
        }
        model.reset();
        state.ResumeTiming();
    }
    state.counters["model_heap_per_contact_B"] = heapPerContact;
    state.counters["contact_data_per_contact_B"] = s_contactBytes;
}

enum Observer { NoModel, Model, ModelWithProxy, ModelWithHeldRows };

// What a view holding a selection keeps: persistent indexes on every 100th person row and
// on its first contact, each of which every row removal has to keep pointing right.
std::vector<QPersistentModelIndex> holdRows(const PersonsModel &model)
{
    std::vector<QPersistentModelIndex> held;
    for (int row = 0; row < model.rowCount(); row += 100) {
        const QModelIndex person = model.index(row, 0);
        held.emplace_back(person);
        held.emplace_back(model.index(0, 0, person));
    }
    return held;
}

// 1,000 merges of two lone contacts each into a new person.
void BM_Merges(benchmark::State &state)
{
    const auto observer = Observer(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PersonsModel> model;
        std::unique_ptr<PersonsSortFilterProxyModel> proxy;
        std::vector<QPersistentModelIndex> held;
        if (observer != NoModel) {
            model = std::make_unique<PersonsModel>();
            waitForInitialization(*model);
        }
        if (observer == ModelWithHeldRows) {
            held = holdRows(*model);
        }
        if (observer == ModelWithProxy) {
            proxy = std::make_unique<PersonsSortFilterProxyModel>();
            proxy->setSourceModel(model.get());
            proxy->setDynamicSortFilter(true);
            proxy->sort(0);
        }
        state.ResumeTiming();

        for (int i = 0; i < s_mergeCount; ++i) {
            const int first = s_firstLoneContact + 2 * i;
            if (mergeContacts({contactUri(first), contactUri(first + 1)}).isEmpty()) {
                state.SkipWithError("merge failed");
            }
        }

        state.PauseTiming();
        if (model && model->rowCount() != s_contactCount - s_firstLoneContact + s_storedPersonCount - s_mergeCount) {
            state.SkipWithError("unexpected row count after the merges");
        }
        held.clear();
        proxy.reset();
        model.reset();
        dropMergedPersons();
        state.ResumeTiming();
    }
}

}

BENCHMARK(BM_LoadInputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merges)->Arg(NoModel)->Arg(Model)->Arg(ModelWithHeldRows)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merges)->Arg(ModelWithProxy)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("persondb"));
    PersonManager::instance(databasePath);
    storePersons(databasePath);

    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    s_source = new TestDataSource(QStringLiteral("bench"));
    const size_t before = heapInUse();
    for (int i = 0; i < s_contactCount; ++i) {
        s_source->store()->insertContactQuietly(contactUri(i), {{AbstractContact::NameProperty, QStringLiteral("Person %1").arg(i)},
                                                                {AbstractContact::EmailProperty, QStringLiteral("person%1@example.org").arg(i)}});
    }
    s_contactBytes = double(heapInUse() - before) / s_contactCount;
    s_source->store()->finishInitialFetch(true);
    PersonPluginManager::addDataSource(s_source->dataSourceId(), s_source);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("model load / its inputs", "BM_LoadModel", "BM_LoadInputs");
    reporter.printRatio("merges with a model / without", "BM_Merges/1/iterations:3", "BM_Merges/0/iterations:3");
    reporter.printRatio("merges with model and sorting proxy / without", "BM_Merges/2/iterations:1", "BM_Merges/0/iterations:3");
    reporter.printRatio("merges with 2,000 held rows / with none", "BM_Merges/3/iterations:3", "BM_Merges/1/iterations:3");
    benchmark::Shutdown();
    return 0;
}
