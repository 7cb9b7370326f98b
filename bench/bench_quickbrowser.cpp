// SPDX-License-Identifier: LGPL-2.1-or-later
// The QML contact browser over a generated address book of LUMO_BENCH_CARDS cards
// (default 100,000; see generatedcards.h; LUMO_BENCH_REALISTIC_CARDS=1 for those of
// realisticcards.h instead), as a user meets it: how long until the window
// shows the sorted list, and for how long at most its event loop is blocked (the window
// neither paints nor answers) while it loads, while a search is typed (a second after the
// list shows, as a user looks at it first) and when the search is cleared, and the
// longest time the window showed no new frame while it loaded (its busy indicator spins
// all along). Beside it the persons model alone over the same files, the floor under the
// load that every application of the libraries pays. Each run is a child process of this
// program, which loads the window as the launcher does, offscreen with the software
// renderer.
//   bench_quickbrowser [--benchmark_filter=...]
#include "generatedcards.h"
#include "heartbeat.h"
#include "quickbrowser.h"
#include "ratioreporter.h"
#include "realisticcards.h"

#include <LumoPeople/personmanager.h>
#include <LumoPeople/personsmodel.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace
{
const char s_windowMode[] = "--window";
const char s_modelMode[] = "--model";
// Typed one character at a time, each one filtering every person.
const QString s_search = QStringLiteral("4242");
// How long the list is shown before the search is typed.
constexpr qint64 s_lookingMs = 1000;

/** What one child measured, in milliseconds; it hands them over as one line of text. */
struct Figures {
    qint64 load = 0; ///< until the sorted list is shown
    qint64 loadBlock = 0; ///< the longest blocked pass of the event loop while loading
    qint64 loadFrameGap = 0; ///< the longest time without a new frame while loading
    qint64 searchBlock = 0; ///< the longest blocked pass while a search is typed
    qint64 clearBlock = 0; ///< the longest blocked pass when the search is cleared

    QByteArray toLine() const
    {
        return QByteArray::number(load) + ' ' + QByteArray::number(loadBlock) + ' ' + QByteArray::number(loadFrameGap) + ' '
            + QByteArray::number(searchBlock) + ' ' + QByteArray::number(clearBlock) + '\n';
    }

    /** The figures of @p line; false when it holds no five numbers. */
    bool readLine(const QByteArray &line)
    {
        const QList<QByteArray> words = line.simplified().split(' ');
        qint64 *const fields[] = {&load, &loadBlock, &loadFrameGap, &searchBlock, &clearBlock};
        if (words.size() != int(std::size(fields))) {
            return false;
        }
        bool ok = true;
        for (int i = 0; ok && i < words.size(); ++i) {
            *fields[i] = words.at(i).toLongLong(&ok);
        }
        return ok;
    }

    /** The longest of each figure of this and @p other. */
    void takeLongest(const Figures &other)
    {
        loadBlock = qMax(loadBlock, other.loadBlock);
        loadFrameGap = qMax(loadFrameGap, other.loadFrameGap);
        searchBlock = qMax(searchBlock, other.searchBlock);
        clearBlock = qMax(clearBlock, other.clearBlock);
    }
};

/** Records the longest time between two frames of a window: how long it showed no change. */
class FrameGaps : public QObject
{
public:
    explicit FrameGaps(QQuickWindow *window)
    {
        connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (m_sinceLast.isValid()) {
                m_longest = qMax(m_longest, m_sinceLast.elapsed());
            }
            m_sinceLast.start();
        }, Qt::DirectConnection);
    }

    qint64 longestMs() const
    {
        return m_longest;
    }

private:
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

/** Lets the event loop run until @p window has shown its next frame. */
void waitForFrame(QQuickWindow *window)
{
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    window->update();
    loop.exec();
}

QQuickItem *findItem(QQuickItem *root, const QString &objectName)
{
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        QQuickItem *const found = child->objectName() == objectName ? child : findItem(child, objectName);
        if (found) {
            return found;
        }
    }
    return nullptr;
}

void prepareChild(const char *folder)
{
    qputenv("LUMOPEOPLE_VCARD_PATH", folder);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
}

/** The child that loads the window: prints the load time and the longest blocks of the load, the search and its clearing. */
int runWindow(int argc, char **argv)
{
    prepareChild(argv[2]);
    QGuiApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(LUMO_BUILD_PLUGIN_DIR));
    PersonManager::instance(QString::fromLocal8Bit(argv[3]));

    QElapsedTimer clock;
    clock.start();
    Heartbeat heartbeat;
    QQmlApplicationEngine engine;
    QQuickWindow *const window = QuickBrowser::load(&engine);
    if (!window) {
        return EXIT_FAILURE;
    }
    // The busy indicator spins from the first frame on: any gap between frames is a freeze.
    const FrameGaps frameGaps(window);
    while (!window->property("settled").toBool()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    waitForFrame(window);
    Figures figures;
    figures.load = clock.elapsed();
    figures.loadBlock = heartbeat.longestMs();
    figures.loadFrameGap = frameGaps.longestMs();

    QQuickItem *const search = findItem(window->contentItem(), QStringLiteral("searchField"));
    if (!search) {
        return EXIT_FAILURE;
    }
    // The user looks at the list before typing; what the window does meanwhile is no keystroke's.
    QElapsedTimer looking;
    looking.start();
    while (looking.elapsed() < s_lookingMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(s_lookingMs));
    }
    heartbeat.restart();
    for (int typed = 1; typed <= s_search.size(); ++typed) {
        search->setProperty("text", s_search.left(typed));
        waitForFrame(window);
    }
    figures.searchBlock = heartbeat.longestMs();
    heartbeat.restart();
    search->setProperty("text", QString());
    waitForFrame(window);
    figures.clearBlock = heartbeat.longestMs();

    std::fputs(figures.toLine().constData(), stdout);
    return EXIT_SUCCESS;
}

/** The child that loads a persons model alone: prints the load time and its longest block. */
int runModel(int argc, char **argv)
{
    prepareChild(argv[2]);
    QGuiApplication app(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(LUMO_BUILD_PLUGIN_DIR));
    PersonManager::instance(QString::fromLocal8Bit(argv[3]));

    QElapsedTimer clock;
    clock.start();
    Heartbeat heartbeat;
    Orvel::PersonsModel model;
    while (!model.isInitialized()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    Figures figures;
    figures.load = clock.elapsed();
    figures.loadBlock = heartbeat.longestMs();
    std::fputs(figures.toLine().constData(), stdout);
    return EXIT_SUCCESS;
}

/** The generated address book, made once for the whole program. */
struct AddressBook {
    QTemporaryDir dir;
    QString contacts;
};

const AddressBook &addressBook()
{
    static const std::unique_ptr<AddressBook> s_book = [] {
        auto book = std::make_unique<AddressBook>();
        book->contacts = book->dir.filePath(QStringLiteral("contacts"));
        QDir().mkpath(book->contacts + QStringLiteral("/personal"));
        QDir().mkpath(book->contacts + QStringLiteral("/work"));
        for (int i = 0; i < GeneratedCards::count(); ++i) {
            const QString path = GeneratedCards::path(book->contacts, i);
            if (!(RealisticCards::wanted() ? RealisticCards::write(path, i) : GeneratedCards::write(path, i, GeneratedCards::name(i)))) {
                std::fprintf(stderr, "cannot write the cards into %s\n", qPrintable(book->contacts));
                std::exit(EXIT_FAILURE);
            }
        }
        return book;
    }();
    return *s_book;
}

void measure(benchmark::State &state, const char *mode)
{
    const AddressBook &book = addressBook();
    // The worst of the runs: a freeze is as long as its longest instance.
    Figures longest;
    for (auto _ : state) {
        // A fresh database each time, as on a first start.
        const QString database = book.dir.filePath(QStringLiteral("persondb-%1").arg(state.iterations()));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), book.contacts, database});
        Figures figures;
        if (!child.waitForFinished(-1) || child.exitCode() != 0 || !figures.readLine(child.readAllStandardOutput())) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(double(figures.load) / 1000);
        longest.takeLongest(figures);
    }
    state.counters["longest_block_load_ms"] = double(longest.loadBlock);
    if (QByteArray(mode) == s_windowMode) {
        state.counters["longest_frame_gap_load_ms"] = double(longest.loadFrameGap);
        state.counters["longest_block_search_ms"] = double(longest.searchBlock);
        state.counters["longest_block_clear_ms"] = double(longest.clearBlock);
    }
}

void BM_PersonsModelAlone(benchmark::State &state)
{
    measure(state, s_modelMode);
}

void BM_QuickBrowserWindow(benchmark::State &state)
{
    measure(state, s_windowMode);
}

BENCHMARK(BM_PersonsModelAlone)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickBrowserWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], s_windowMode) == 0) {
        return runWindow(argc, argv);
    }
    if (argc == 4 && qstrcmp(argv[1], s_modelMode) == 0) {
        return runModel(argc, argv);
    }
    QCoreApplication app(argc, argv);
    initializeBenchmarks(&argc, argv);
    std::printf("generating %d cards...\n", GeneratedCards::count());
    addressBook();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("window shown / persons model loaded", "BM_QuickBrowserWindow/iterations:3/manual_time",
                        "BM_PersonsModelAlone/iterations:3/manual_time");
    return 0;
}
