// SPDX-License-Identifier: LGPL-2.1-or-later
// The contact browser over a generated address book of LUMO_BENCH_CARDS vCard files
// (default 100,000; one card per file in two collections, every 33rd name given twice;
// LUMO_BENCH_REALISTIC_CARDS=1 for the cards of realisticcards.h instead of tiny ones),
// as a user meets it: the window opening until its first person is shown and the
// folders are watched, a search typed letter by letter, another person selected, two
// persons merged, and the duplicates manager until it shows its groups. Beside the time of each, the longest
// time the event loop spent on one event and the longest gap between two ticks of a timer
// on the GUI thread: how long the window froze. The persons model
// under a sorting proxy, loading the same files without any window, is the floor.
//   bench_browser [--benchmark_filter=...]

#include "browserwindow.h"
#include "heartbeat.h"
#include "ratioreporter.h"
#include "realisticcards.h"
#include "vcarddatasource.h"

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeople/personssortfilterproxymodel.h>
#include <LumoPeopleBackend/allcontactsmonitor.h>
#include <LumoPeopleBackend/basepersonsdatasource.h>
#include <LumoPeopleWidgets/mergedialog.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Orvel;

namespace
{
// After a measured step the event loop runs on, untimed, until it has been this long
// without a long event, so that work left for later still counts as a freeze.
constexpr qint64 s_quietMs = 500;
constexpr qint64 s_longEventMs = 20;
const QString s_search = QStringLiteral("Given12");

int cardCount()
{
    const int count = qEnvironmentVariableIntValue("LUMO_BENCH_CARDS");
    return count > 0 ? count : 100000;
}

/**
 * The application, timing every event it delivers from the event loop: the longest is
 * the longest time the windows could not answer.
 */
class MeasuredApplication : public QApplication
{
public:
    MeasuredApplication(int &argc, char **argv)
        : QApplication(argc, argv)
    {
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        --m_depth;
        if (ns > m_longestNs) {
            m_longestNs = ns;
        }
        if (ns > s_longEventMs * 1000000) {
            m_lastLongEvent.start();
            m_longEvents += (m_longEvents.empty() ? "" : ", ") + std::string(receiver->metaObject()->className()) + " "
                + std::to_string(int(event->type())) + ": " + std::to_string(ns / 1000000) + " ms";
        }
        return result;
    }

    void resetLongest()
    {
        m_longestNs = 0;
        m_longEvents.clear();
        m_lastLongEvent.start();
        m_heartbeat.restart();
        m_longestTickGapMs = 0;
    }
    double longestMs() const
    {
        return double(m_longestNs) / 1e6;
    }
    /**
     * The longest gap between two ticks of the GUI thread's timer from resetLongest() to
     * the end of runUntilQuiet(); what is torn down after it does not count.
     */
    qint64 longestTickGapMs() const
    {
        return m_longestTickGapMs;
    }
    /** The events that took longer than s_longEventMs, in order: receiver class, event type and time. */
    const std::string &longEvents() const
    {
        return m_longEvents;
    }
    /** Runs the event loop until it has gone s_quietMs without a long event. */
    void runUntilQuiet()
    {
        m_lastLongEvent.start();
        while (m_lastLongEvent.elapsed() < s_quietMs) {
            processEvents(QEventLoop::AllEvents, int(s_quietMs));
        }
        m_longestTickGapMs = m_heartbeat.longestMs();
    }

private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
    std::string m_longEvents;
    QElapsedTimer m_lastLongEvent;
    Heartbeat m_heartbeat;
    qint64 m_longestTickGapMs = 0;
};

MeasuredApplication *measured()
{
    return static_cast<MeasuredApplication *>(QCoreApplication::instance());
}

/** The generated folder of the whole run. */
const QString &addressBook()
{
    static QTemporaryDir s_dir;
    static const QString s_folder = [] {
        const QString folder = s_dir.filePath(QStringLiteral("contacts"));
        const QStringList collections = {folder + QStringLiteral("/personal"), folder + QStringLiteral("/work")};
        for (const QString &collection : collections) {
            QDir().mkpath(collection);
        }
        const int count = cardCount();
        for (int i = 0; i < count; ++i) {
            const QString path = QStringLiteral("%1/card-%2.vcf").arg(collections.at(i % 2)).arg(i);
            if (RealisticCards::wanted()) {
                RealisticCards::write(path, i);
                continue;
            }
            const int person = i % 33 == 32 ? i - 1 : i;
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:card-%1\r\nFN:Given%2 Family%3\r\nN:Family%3;Given%2;;;\r\n"
                                      "EMAIL:person%1@example.org\r\nTEL:+1 555 %4\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n")
                           .arg(i)
                           .arg(person)
                           .arg(person % 977)
                           .arg(i % 10000, 4, 10, QLatin1Char('0'))
                           .toUtf8());
        }
        return folder;
    }();
    return s_folder;
}

/** A new vCard source over the generated folder, as the plugin makes it; the registry takes it. */
void useFreshSource()
{
    qputenv("LUMOPEOPLE_VCARD_PATH", QFile::encodeName(addressBook()));
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
}

/** Runs what a step left for the next passes of the event loop. */
void settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::processEvents();
    }
}

void reportFreeze(benchmark::State &state)
{
    state.counters["longest_freeze_ms"] = measured()->longestMs();
    state.counters["longest_tick_gap_ms"] = double(measured()->longestTickGapMs());
    state.SetLabel(measured()->longEvents());
}

/** Opens the browser and waits until it shows its first person. */
std::unique_ptr<BrowserWindow> openWindow()
{
    auto window = std::make_unique<BrowserWindow>();
    window->resize(960, 600);
    QEventLoop loop;
    QObject::connect(window.get(), &BrowserWindow::settled, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
    return window;
}

// The vCard source reading the files, before anyone looks at its contacts.
void BM_SourceAlone(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        useFreshSource();
        measured()->resetLongest();
        state.ResumeTiming();
        QSharedPointer<AllContactsMonitor> monitor = PersonPluginManager::dataSourcePlugins().constFirst()->allContactsMonitor();
        QEventLoop loop;
        QObject::connect(monitor.data(), &AllContactsMonitor::initialFetchComplete, &loop, &QEventLoop::quit);
        loop.exec();
        state.PauseTiming();
        measured()->runUntilQuiet();
        monitor.reset();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// The persons model and a sorting proxy over the same files, without a window.
void BM_ModelAndProxy(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        useFreshSource();
        measured()->resetLongest();
        state.ResumeTiming();
        auto model = std::make_unique<PersonsModel>();
        auto proxy = std::make_unique<PersonsSortFilterProxyModel>();
        proxy->setSourceModel(model.get());
        proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy->sort(0);
        QEventLoop loop;
        QObject::connect(model.get(), &PersonsModel::modelInitialized, &loop, &QEventLoop::quit);
        loop.exec();
        state.PauseTiming();
        measured()->runUntilQuiet();
        proxy.reset();
        model.reset();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// From showing the window until it shows its first person, every row sorted and counted;
// the watches that the source sets up afterwards count in the freeze.
void BM_OpenWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        useFreshSource();
        measured()->resetLongest();
        state.ResumeTiming();
        std::unique_ptr<BrowserWindow> window = openWindow();
        state.PauseTiming();
        measured()->runUntilQuiet();
        if (window->findChild<QListView *>(QStringLiteral("personList"))->model()->rowCount() != cardCount()) {
            state.SkipWithError("not every person is listed");
        }
        window.reset();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// The browser of the runs that use a loaded window; it goes before the application.
std::unique_ptr<BrowserWindow> s_loadedWindow;

BrowserWindow *loadedWindow()
{
    if (!s_loadedWindow) {
        useFreshSource();
        s_loadedWindow = openWindow();
        measured()->runUntilQuiet();
    }
    return s_loadedWindow.get();
}

// Typing "Given12" letter by letter and clearing the field again, each letter filtering
// every person.
void BM_TypeSearch(benchmark::State &state)
{
    BrowserWindow *const window = loadedWindow();
    auto *const search = window->findChild<QLineEdit *>(QStringLiteral("searchField"));
    for (auto _ : state) {
        state.PauseTiming();
        measured()->resetLongest();
        state.ResumeTiming();
        for (const QChar letter : s_search) {
            QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, letter));
            QCoreApplication::postEvent(search, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, letter));
            settle();
        }
        QMetaObject::invokeMethod(search, &QLineEdit::clear, Qt::QueuedConnection);
        settle();
        state.PauseTiming();
        measured()->runUntilQuiet();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// Selecting another person: its details, actions and contacts.
void BM_SelectPerson(benchmark::State &state)
{
    BrowserWindow *const window = loadedWindow();
    auto *const list = window->findChild<QListView *>(QStringLiteral("personList"));
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        measured()->resetLongest();
        row = (row + 7919) % list->model()->rowCount();
        state.ResumeTiming();
        // As a click would, from the event loop.
        QMetaObject::invokeMethod(list, [list, row] { list->setCurrentIndex(list->model()->index(row, 0)); }, Qt::QueuedConnection);
        settle();
        state.PauseTiming();
        measured()->runUntilQuiet();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// Merging two selected persons with "Merge", and unmerging them again untimed.
void BM_MergeTwo(benchmark::State &state)
{
    BrowserWindow *const window = loadedWindow();
    auto *const list = window->findChild<QListView *>(QStringLiteral("personList"));
    auto *const merge = window->findChild<QAction *>(QStringLiteral("mergeAction"));
    int row = 0;
    for (auto _ : state) {
        state.PauseTiming();
        row = (row + 7919) % (list->model()->rowCount() - 1);
        list->selectionModel()->select(QItemSelection(list->model()->index(row, 0), list->model()->index(row + 1, 0)),
                                       QItemSelectionModel::ClearAndSelect);
        measured()->resetLongest();
        state.ResumeTiming();
        QMetaObject::invokeMethod(merge, &QAction::trigger, Qt::QueuedConnection);
        settle();
        state.PauseTiming();
        measured()->runUntilQuiet();
        const QString person = list->currentIndex().data(PersonsModel::PersonUriRole).toString();
        if (!PersonManager::instance()->unmergeContact(person)) {
            state.SkipWithError("the merge made no person");
        }
        settle();
        state.ResumeTiming();
    }
    reportFreeze(state);
}

// Opening the duplicates manager until it lists its groups.
void BM_FindDuplicates(benchmark::State &state)
{
    BrowserWindow *const window = loadedWindow();
    for (auto _ : state) {
        state.PauseTiming();
        measured()->resetLongest();
        state.ResumeTiming();
        MergeDialog *const dialog = window->findDuplicates();
        QAbstractItemModel *const groups = dialog->findChild<QListView *>()->model();
        while (groups->rowCount() == 0) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        settle();
        state.PauseTiming();
        measured()->runUntilQuiet();
        state.counters["groups"] = groups->rowCount();
        dialog->reject();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    reportFreeze(state);
}
}

BENCHMARK(BM_SourceAlone)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelAndProxy)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeSearch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPerson)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeTwo)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindDuplicates)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    MeasuredApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    addressBook();

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("model and proxy / the source alone", "BM_ModelAndProxy/iterations:3", "BM_SourceAlone/iterations:3");
    reporter.printRatio("opening the window / model and proxy alone", "BM_OpenWindow/iterations:3", "BM_ModelAndProxy/iterations:3");
    benchmark::Shutdown();
    s_loadedWindow.reset();
    return 0;
}
