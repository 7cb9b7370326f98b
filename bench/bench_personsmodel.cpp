// SPDX-License-Identifier: LGPL-2.1-or-later
// The persons model at the size of a large address book: 100,000 contacts, 10,000 of
// them in stored persons of two or three. Each measurement runs beside the part of its
// work that no model can avoid, and the run ends with the ratios between them.
//   bench_personsmodel [--benchmark_filter=...]
//
// Loads: a model, alone or under a sorting proxy, that is there before its source
// delivers, at 10,000 and 100,000 contacts, from the test source and from vCard files. Merges: 1,000 merges of two lone contacts,
// with and without a sorting proxy, with nothing held or with 100,000 persistent indexes
// held on the model (every person row, or person rows and contact rows). A plain list
// model that does nothing of its own shows what Qt's classes cost by themselves for the
// same loads and removals: the floor under any model.

#include <LumoPeople/global.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include "benchpersons.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"
#include "vcarddatasource.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
const int s_heldIndexCount = 100000;
const QString s_sourceId = QStringLiteral("bench");
const QString s_setupConnection = QStringLiteral("benchSetup");

// The source of the merge benchmarks, fetched, with all contacts.
TestDataSource *s_source = nullptr;
// Contacts s_firstLoneContact and above belong to no stored person.
int s_firstLoneContact = 0;
double s_contactBytes = 0;

QVariantMap contactProperties(int number)
{
    return {{AbstractContact::NameProperty, QStringLiteral("Person %1").arg(number)},
            {AbstractContact::EmailProperty, QStringLiteral("person%1@example.org").arg(number)}};
}

int expectedRows(int firstLoneContact, int contactCount)
{
    return contactCount - firstLoneContact + s_storedPersonCount;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Persons 1 to 10,000 of two or three contacts each.
void storePersons(const QString &databasePath)
{
    s_firstLoneContact = storeBenchPersons(databasePath, s_setupConnection, s_storedPersonCount);
}

// Drops the persons that a merge benchmark made.
void dropMergedPersons()
{
    QSqlQuery query(QSqlDatabase::database(s_setupConnection));
    query.exec(QStringLiteral("DELETE FROM persons WHERE personID > %1").arg(s_storedPersonCount));
}

// Makes the fetched source of all contacts the only one; a load benchmark replaces it.
void useFullSource()
{
    if (s_source && PersonPluginManager::dataSource(s_sourceId) == s_source) {
        return;
    }
    s_source = new TestDataSource(s_sourceId);
    const size_t before = heapInUse();
    for (int i = 0; i < s_contactCount; ++i) {
        s_source->store()->insertContactQuietly(benchContactUri(i), contactProperties(i));
    }
    s_contactBytes = double(heapInUse() - before) / s_contactCount;
    s_source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{s_sourceId, s_source}});
}

void waitForInitialization(PersonsModel &model)
{
    while (!model.isInitialized()) {
        QCoreApplication::processEvents();
    }
}

enum View { NoView, SortingProxy };

std::unique_ptr<PersonsSortFilterProxyModel> sortingProxyOver(QAbstractItemModel *model)
{
    auto proxy = std::make_unique<PersonsSortFilterProxyModel>();
    proxy->setSourceModel(model);
    proxy->setDynamicSortFilter(true);
    proxy->sort(0);
    return proxy;
}

// The inputs of a load: the source's contacts, walked once, and the stored persons.
void BM_LoadInputs(benchmark::State &state)
{
    useFullSource();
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

// A model built over a source that has delivered everything.
void BM_LoadModel(benchmark::State &state)
{
    useFullSource();
    double heapPerContact = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heapInUse();
        state.ResumeTiming();
        auto model = std::make_unique<PersonsModel>();
        waitForInitialization(*model);
        state.PauseTiming();
        heapPerContact = double(heapInUse() - before) / s_contactCount;
        if (model->rowCount() != expectedRows(s_firstLoneContact, s_contactCount)) {
            state.SkipWithError("unexpected row count");
        }
        model.reset();
        state.ResumeTiming();
    }
    state.counters["model_heap_per_contact_B"] = heapPerContact;
    state.counters["contact_data_per_contact_B"] = s_contactBytes;
}

/**
 * One way for a source to bring its contacts to the models that are already there. The
 * load benchmarks run every feed; another source joins them with a feed of its own.
 */
// The feeds after the test source's two deliveries.
enum { VCardFiles = 2 };

class LoadFeed
{
public:
    virtual ~LoadFeed() = default;
    /** A new source that has delivered nothing yet; the registry takes it. */
    virtual BasePersonsDataSource *createSource() = 0;
    /** Readies @p count contacts without the models seeing them; not measured. */
    virtual void prepare(int count) = 0;
    /** Brings them to the models and finishes the initial fetch; measured. */
    virtual void deliver() = 0;
};

// The test source: every contact listed at the end of the fetch, or each one announced.
class TestSourceFeed : public LoadFeed
{
public:
    enum Delivery { ListedAtTheEnd, AnnouncedOneByOne };

    explicit TestSourceFeed(Delivery delivery)
        : m_delivery(delivery)
    {
    }

    BasePersonsDataSource *createSource() override
    {
        m_source = new TestDataSource(s_sourceId);
        return m_source;
    }

    void prepare(int count) override
    {
        // Spread over the whole book, so that a quarter are in stored persons at any size.
        m_uris.clear();
        const int step = s_contactCount / count;
        for (int i = 0; i < count; ++i) {
            m_uris.append(benchContactUri(i * step));
            m_source->store()->insertContactQuietly(m_uris.last(), contactProperties(i * step));
        }
    }

    void deliver() override
    {
        TestContactStore *const store = m_source->store();
        if (m_delivery == AnnouncedOneByOne) {
            for (const QString &uri : qAsConst(m_uris)) {
                store->emitContactAdded(uri, store->contact(uri));
            }
        }
        store->finishInitialFetch(true);
    }

private:
    const Delivery m_delivery;
    TestDataSource *m_source = nullptr;
    QStringList m_uris;
};

// The vCard source over a vdir of one card per file in two collections, as an
// application meets it: the files are read while the models wait.
class VCardSourceFeed : public LoadFeed
{
public:
    explicit VCardSourceFeed(int count)
    {
        const QString folder = m_dir.filePath(QStringLiteral("contacts"));
        for (int i = 0; i < count; ++i) {
            const QString collection = folder + (i % 2 ? QStringLiteral("/work") : QStringLiteral("/personal"));
            QDir().mkpath(collection);
            QFile file(QStringLiteral("%1/card-%2.vcf").arg(collection).arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:card-%1\r\nFN:Person %1\r\nEMAIL:person%1@example.org\r\n"
                                      "TEL:+1 555 %2\r\nEND:VCARD\r\n")
                           .arg(i)
                           .arg(i % 10000, 4, 10, QLatin1Char('0'))
                           .toUtf8());
        }
        qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(folder));
        // A load, not the watches an application sets up after it.
        qputenv("LUMOPEOPLE_VCARD_WATCH", "0");
    }

    BasePersonsDataSource *createSource() override
    {
        return new VCardDataSource(nullptr, {});
    }
    void prepare(int) override
    {
    }
    // The source reads its folders on the first pass of the event loop after the models
    // asked for its contacts.
    void deliver() override
    {
    }

private:
    QTemporaryDir m_dir;
};

std::unique_ptr<LoadFeed> feedFor(int feed, int count)
{
    if (feed == VCardFiles) {
        return std::make_unique<VCardSourceFeed>(count);
    }
    return std::make_unique<TestSourceFeed>(TestSourceFeed::Delivery(feed));
}

// Args: contacts, view, feed. The model (and the proxy) exist before the source delivers.
void BM_LoadUnderView(benchmark::State &state)
{
    const int count = int(state.range(0));
    const auto view = View(state.range(1));
    const std::unique_ptr<LoadFeed> feed = feedFor(int(state.range(2)), count);
    for (auto _ : state) {
        state.PauseTiming();
        PersonPluginManager::setDataSourcePlugins({{s_sourceId, feed->createSource()}});
        auto model = std::make_unique<PersonsModel>();
        std::unique_ptr<PersonsSortFilterProxyModel> proxy;
        if (view == SortingProxy) {
            proxy = sortingProxyOver(model.get());
        }
        feed->prepare(count);
        state.ResumeTiming();

        feed->deliver();
        waitForInitialization(*model);
        // Whatever the sources announced is shown when the pass ends.
        QCoreApplication::processEvents();

        state.PauseTiming();
        int shown = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown += model->rowCount(model->index(row, 0));
        }
        if (shown != count || (proxy && proxy->rowCount() != model->rowCount())) {
            state.SkipWithError("not every contact is shown");
        }
        state.counters["rows"] = model->rowCount();
        proxy.reset();
        model.reset();
        state.ResumeTiming();
    }
}

// What an application keeps: person rows only, as duplicate results do, or person rows
// and their first contacts, as a view with many rows expanded and selected.
enum HeldRows { PersonRows, PersonAndContactRows };

// @p count persistent indexes spread over the whole model.
std::vector<QPersistentModelIndex> holdIndexes(const PersonsModel &model, int count, HeldRows rows)
{
    std::vector<QPersistentModelIndex> held;
    held.reserve(count);
    const int persons = rows == PersonRows ? qMin(count, model.rowCount()) : count / 2;
    for (int i = 0; i < persons; ++i) {
        const QModelIndex person = model.index(int(qint64(i) * model.rowCount() / persons), 0);
        held.emplace_back(person);
        if (rows == PersonAndContactRows) {
            held.emplace_back(model.index(0, 0, person));
        }
    }
    return held;
}

// Adds up the time inside each row removal of a model between the last listener hearing
// that it starts and the first hearing that it ended: Qt updating the persistent indexes
// and the model editing its rows, but none of the listeners' work.
class RemovalClock : public QObject
{
public:
    /** Call before any other listener connects to @p model. */
    explicit RemovalClock(QAbstractItemModel *model)
        : m_model(model)
    {
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            m_nanoseconds += m_timer.nsecsElapsed();
            ++m_removals;
        });
    }

    /** Call after every other listener connected. */
    void start()
    {
        connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] {
            m_timer.start();
        });
    }

    double milliseconds() const
    {
        return double(m_nanoseconds) / 1e6;
    }

    int removals() const
    {
        return m_removals;
    }

private:
    QAbstractItemModel *const m_model;
    QElapsedTimer m_timer;
    qint64 m_nanoseconds = 0;
    int m_removals = 0;
};

enum Observer { NoModel, Model, ModelWithProxy };

// Args: observer, persistent indexes held on the model, which rows they are on. 1,000
// merges of two lone contacts each into a new person.
void BM_Merges(benchmark::State &state)
{
    useFullSource();
    const auto observer = Observer(state.range(0));
    const int heldCount = int(state.range(1));
    const auto heldRows = HeldRows(state.range(2));
    double removalMilliseconds = 0;
    int removals = 0;
    size_t heldIndexes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PersonsModel> model;
        std::unique_ptr<RemovalClock> clock;
        std::unique_ptr<PersonsSortFilterProxyModel> proxy;
        std::vector<QPersistentModelIndex> held;
        if (observer != NoModel) {
            model = std::make_unique<PersonsModel>();
            waitForInitialization(*model);
            held = holdIndexes(*model, heldCount, heldRows);
            heldIndexes = held.size();
            clock = std::make_unique<RemovalClock>(model.get());
        }
        if (observer == ModelWithProxy) {
            proxy = sortingProxyOver(model.get());
        }
        if (clock) {
            clock->start();
        }
        state.ResumeTiming();

        for (int i = 0; i < s_mergeCount; ++i) {
            const int first = s_firstLoneContact + 2 * i;
            if (mergeContacts({benchContactUri(first), benchContactUri(first + 1)}).isEmpty()) {
                state.SkipWithError("merge failed");
            }
        }

        state.PauseTiming();
        if (model && model->rowCount() != expectedRows(s_firstLoneContact, s_contactCount) - s_mergeCount) {
            state.SkipWithError("unexpected row count after the merges");
        }
        if (clock) {
            removalMilliseconds = clock->milliseconds();
            removals = clock->removals();
        }
        held.clear();
        proxy.reset();
        clock.reset();
        model.reset();
        dropMergedPersons();
        state.ResumeTiming();
    }
    state.counters["held"] = double(heldIndexes);
    state.counters["removals"] = removals;
    state.counters["in_removals_ms"] = removalMilliseconds;
}

// A list of names with nothing of its own to do: what Qt's classes cost by themselves.
class PlainListModel : public QAbstractListModel
{
public:
    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_names.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? m_names.at(index.row()) : QVariant();
    }

    void appendRows(const QVector<QVariant> &names)
    {
        beginInsertRows(QModelIndex(), m_names.size(), m_names.size() + names.size() - 1);
        m_names += names;
        endInsertRows();
    }

    void removeRow(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        m_names.remove(row);
        endRemoveRows();
    }

private:
    QVector<QVariant> m_names;
};

QVector<QVariant> plainNames(int count)
{
    QVector<QVariant> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        names.append(QStringLiteral("Person %1").arg(i));
    }
    return names;
}

std::unique_ptr<QSortFilterProxyModel> plainSortingProxyOver(QAbstractItemModel *model)
{
    auto proxy = std::make_unique<QSortFilterProxyModel>();
    proxy->setSourceModel(model);
    proxy->setDynamicSortFilter(true);
    proxy->sort(0);
    return proxy;
}

// As many rows as a load of all contacts makes, inserted at once under a sorting proxy:
// the proxy's own share of a load.
void BM_PlainLoadUnderProxy(benchmark::State &state)
{
    const QVector<QVariant> names = plainNames(expectedRows(s_firstLoneContact, s_contactCount));
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<PlainListModel>();
        const std::unique_ptr<QSortFilterProxyModel> proxy = plainSortingProxyOver(list.get());
        state.ResumeTiming();

        list->appendRows(names);

        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

// Args: view, persistent indexes held on the list (at most one per row). As many row
// removals as the merges make at the top level, where they make them: Qt's own share.
void BM_PlainRemovals(benchmark::State &state)
{
    const auto view = View(state.range(0));
    const int heldCount = int(state.range(1));
    const int rows = expectedRows(s_firstLoneContact, s_contactCount);
    // The lone contacts the merges take sit right after the stored persons' rows.
    const int firstRemoved = s_storedPersonCount;
    const QVector<QVariant> names = plainNames(rows);
    for (auto _ : state) {
        state.PauseTiming();
        PlainListModel list;
        list.appendRows(names);
        std::vector<QPersistentModelIndex> held;
        const int heldRows = qMin(heldCount, rows);
        for (int i = 0; i < heldRows; ++i) {
            held.emplace_back(list.index(int(qint64(i) * rows / heldRows), 0));
        }
        std::unique_ptr<QSortFilterProxyModel> proxy;
        if (view == SortingProxy) {
            proxy = plainSortingProxyOver(&list);
        }
        state.ResumeTiming();

        for (int i = 0; i < 2 * s_mergeCount; ++i) {
            list.removeRow(firstRemoved);
        }

        state.PauseTiming();
        held.clear();
        proxy.reset();
        state.ResumeTiming();
    }
    state.counters["removals"] = 2 * s_mergeCount;
    state.counters["held"] = qMin(heldCount, rows);
}

}

BENCHMARK(BM_LoadInputs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUnderView)
    ->ArgsProduct({{10000, s_contactCount}, {NoView, SortingProxy}, {TestSourceFeed::ListedAtTheEnd, TestSourceFeed::AnnouncedOneByOne, VCardFiles}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merges)->Args({NoModel, 0, PersonRows})->Args({Model, 0, PersonRows})->Args({ModelWithProxy, 0, PersonRows})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merges)
    ->ArgsProduct({{Model, ModelWithProxy}, {s_heldIndexCount}, {PersonRows, PersonAndContactRows}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoadUnderProxy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRemovals)->Args({NoView, 0})->Args({SortingProxy, 0})->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRemovals)->Args({NoView, s_heldIndexCount})->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString databasePath = dir.filePath(QStringLiteral("persondb"));
    PersonManager::instance(databasePath);
    storePersons(databasePath);
    PersonPluginManager::setAutoloadDataSourcePlugins(false);

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("model load / its inputs", "BM_LoadModel", "BM_LoadInputs");
    for (const char *contacts : {"10000", "100000"}) {
        for (const char *feed : {"0", "1", "2"}) {
            const std::string suffix = std::string("/") + feed + "/iterations:3";
            const char *const delivery = feed[0] == '0' ? " listed" : feed[0] == '1' ? " announced" : " vCard files";
            const std::string label = std::string("load of ") + contacts + delivery + ", sorting proxy / none";
            reporter.printRatio(label, std::string("BM_LoadUnderView/") + contacts + "/1" + suffix, std::string("BM_LoadUnderView/") + contacts + "/0" + suffix);
        }
    }
    reporter.printRatio("merges with a model / without", "BM_Merges/1/0/0/iterations:3", "BM_Merges/0/0/0/iterations:3");
    reporter.printRatio("merges with model and sorting proxy / without", "BM_Merges/2/0/0/iterations:3", "BM_Merges/0/0/0/iterations:3");
    reporter.printRatio("merges, every person row held / none", "BM_Merges/1/100000/0/iterations:1", "BM_Merges/1/0/0/iterations:3");
    reporter.printRatio("merges, 100,000 person and contact rows held / none", "BM_Merges/1/100000/1/iterations:1", "BM_Merges/1/0/0/iterations:3");
    reporter.printRatio("merges under the proxy, every person row held / none", "BM_Merges/2/100000/0/iterations:1", "BM_Merges/2/0/0/iterations:3");
    reporter.printRatio("merges under the proxy, 100,000 person and contact rows held / none", "BM_Merges/2/100000/1/iterations:1",
                        "BM_Merges/2/0/0/iterations:3");
    // What Qt's classes cost by themselves, against the model's work without them.
    reporter.printRatio("sorting proxy over a plain list / model load, no view", "BM_PlainLoadUnderProxy/iterations:3", "BM_LoadUnderView/100000/0/0/iterations:3");
    reporter.printRatio("plain list removals under the proxy / merges, no view", "BM_PlainRemovals/1/0/iterations:3", "BM_Merges/1/0/0/iterations:3");
    reporter.printRatio("plain list removals, every row held / merges, no view", "BM_PlainRemovals/0/100000/iterations:1", "BM_Merges/1/0/0/iterations:3");
    benchmark::Shutdown();
    return 0;
}
