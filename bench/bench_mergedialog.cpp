// The duplicates manager over a book of 50,000 persons, 5 % of them carrying the name of an
// earlier person: the time from setPersonsModel() to the filled list, beside the duplicate
// search alone in the same run; and the merge delegate painting 1,000 rows into an image,
// as time per row, beside Qt's styled item delegate painting the same rows.
// Then the dialog with photos, each run in a process of its own for its peak resident
// memory: 100 persons of one name (4,950 matches in one group) with photos of 256 × 256
// and 512 × 512 pixels or none, and the book of 50,000 persons with 256 × 256 photos or
// none, from setPersonsModel() until the dialog is painted with its first group opened.
//   bench_mergedialog [--benchmark_filter=...]

#include <LumoPeople/duplicatesfinder.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeople/personsmodel.h>
#include <LumoPeopleWidgets/mergedelegate.h>
#include <LumoPeopleWidgets/mergedialog.h>
#include "duplicatessearch.h"
#include "namedbook.h"
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace Orvel;

namespace
{
const int s_persons = 50000;
const int s_duplicateEvery = 20;
const int s_paintedRows = 1000;
const int s_matchesPerPaintedRow = 3;
const int s_sameNamePersons = 100;
// The photos of a book, each shared by every hundredth person: 50,000 photos of their own
// would fill the memory before any dialog opens.
const int s_distinctPhotos = 100;
const char s_dialogRunFlag[] = "--dialog-run";

std::unique_ptr<PersonsModel> s_model;

void buildBook()
{
    registerNamedBook(s_persons, s_duplicateEvery);
    s_model = std::make_unique<PersonsModel>();
    // The model's report of its load, which the dialog hears of, is not part of any run.
    QCoreApplication::processEvents();
}

void BM_FindDuplicates(benchmark::State &state)
{
    int found = 0;
    for (auto _ : state) {
        found = searchDuplicates(s_model.get()).size();
    }
    state.counters["matches"] = found;
}

void BM_MergeDialogFill(benchmark::State &state)
{
    int groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<MergeDialog>();
        const QStandardItemModel *const list = dialog->findChild<QStandardItemModel *>();
        const QListView *const view = dialog->findChild<QListView *>();
        state.ResumeTiming();

        dialog->setPersonsModel(s_model.get());
        // Filled when the delegate comes, right after the groups.
        while (!qobject_cast<MergeDelegate *>(view->itemDelegate())) {
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        groups = list->rowCount();
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["groups"] = groups;
}

QIcon solidIcon(const QColor &colour)
{
    QPixmap pixmap(MergeDelegate::s_decorationSize);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Rows as the dialog makes them: checkable groups with the extend indicator and matched avatars.
void fillPaintedRows(QStandardItemModel &groups)
{
    const QIcon avatar = solidIcon(Qt::darkCyan);
    for (int row = 0; row < s_paintedRows; ++row) {
        auto *const group = new QStandardItem(QStringLiteral("Person %1").arg(row));
        group->setCheckable(true);
        group->setIcon(avatar);
        group->setSizeHint(MergeDelegate::pictureSize());
        group->setData(true, VExtendableItemDelegate::ShowExtensionIndicatorRole);
        for (int match = 0; match < s_matchesPerPaintedRow; ++match) {
            auto *const child = new QStandardItem(group->text());
            child->setIcon(avatar);
            group->appendRow(child);
        }
        groups.appendRow(group);
    }
}

template<typename Delegate>
void BM_PaintRows(benchmark::State &state)
{
    QListView view;
    QStandardItemModel groups;
    fillPaintedRows(groups);
    view.setModel(&groups);
    auto *const delegate = new Delegate(&view);
    view.setItemDelegate(delegate);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = QRect(QPoint(), QSize(450, MergeDelegate::s_decorationSize.height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);

    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < s_paintedRows; ++row) {
            delegate->paint(&painter, option, groups.index(row, 0));
        }
    }
    state.counters["row"] = benchmark::Counter(s_paintedRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Persons 0 .. size - 1 as the only data source, with photos of photoSide × photoSide
// pixels unless it is 0: all of one name when duplicateEvery is 0, otherwise every
// duplicateEvery-th repeating an earlier person's name.
void registerPhotoBook(int size, int duplicateEvery, int photoSide)
{
    QVector<QImage> photos;
    for (int i = 0; photoSide > 0 && i < s_distinctPhotos; ++i) {
        QImage photo(photoSide, photoSide, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 359 / s_distinctPhotos, 200, 200));
        photos.append(photo);
    }
    auto *const source = new TestDataSource(QStringLiteral("bench"));
    QRandomGenerator random(size);
    for (int i = 0; i < size; ++i) {
        const int named = duplicateEvery == 0 ? 0 : i % duplicateEvery == duplicateEvery - 1 ? random.bounded(i) : i;
        QVariantMap properties{{AbstractContact::NameProperty, QStringLiteral("Person %1").arg(named)}};
        if (!photos.isEmpty()) {
            properties.insert(AbstractContact::PictureProperty, photos.at(i % photos.size()));
        }
        source->store()->insertContactQuietly(QStringLiteral("bench:%1").arg(i, 6, 10, QLatin1Char('0')), properties);
    }
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
}

// The child process of BM_DialogWithPhotos: prints the seconds from setPersonsModel() until
// the dialog is painted with its first group opened, as a user opens it, and the peak
// resident kilobytes before, with the book loaded.
int runDialog(int persons, int duplicateEvery, int photoSide)
{
    registerPhotoBook(persons, duplicateEvery, photoSide);
    PersonsModel model;
    QCoreApplication::processEvents();
    MergeDialog dialog;
    dialog.show();
    const auto *const view = dialog.findChild<QListView *>();

    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer timer;
    timer.start();
    dialog.setPersonsModel(&model);
    const MergeDelegate *delegate = nullptr;
    while (!(delegate = qobject_cast<MergeDelegate *>(view->itemDelegate()))) {
        QCoreApplication::processEvents();
    }
    const QModelIndex first = view->model()->index(0, 0);
    dialog.findChild<QListView *>()->setCurrentIndex(first);
    QCoreApplication::processEvents();
    if (!delegate->isExtended(first) || dialog.grab().isNull()) {
        return 1;
    }
    std::printf("%f %ld\n", timer.nsecsElapsed() / 1e9, before.ru_maxrss);
    return 0;
}

/** What one run of the dialog in a process of its own cost. */
struct DialogCost {
    double seconds = -1; ///< as the process measured it; -1 when it failed
    long peakKilobytes = 0;
    long bookKilobytes = 0; ///< the peak before the dialog searched
};

DialogCost measureDialog(int persons, int duplicateEvery, int photoSide)
{
    DialogCost cost;
    int output[2];
    if (pipe(output) != 0) {
        return cost;
    }
    const std::string arguments[] = {std::to_string(persons), std::to_string(duplicateEvery), std::to_string(photoSide)};
    char *const argv[] = {const_cast<char *>("/proc/self/exe"), const_cast<char *>(s_dialogRunFlag), const_cast<char *>(arguments[0].c_str()),
                          const_cast<char *>(arguments[1].c_str()), const_cast<char *>(arguments[2].c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    std::string printed;
    char buffer[256];
    for (ssize_t got; spawned == 0 && (got = read(output[0], buffer, sizeof buffer)) > 0;) {
        printed.append(buffer, size_t(got));
    }
    close(output[0]);
    if (spawned != 0) {
        return cost;
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !printed.empty()) {
        char *end = nullptr;
        cost.seconds = std::strtod(printed.c_str(), &end);
        cost.bookKilobytes = std::strtol(end, nullptr, 10);
        cost.peakKilobytes = usage.ru_maxrss;
    }
    return cost;
}

// Arguments: persons, duplicateEvery (0: all of one name), photo side (0: no photos).
void BM_DialogWithPhotos(benchmark::State &state)
{
    DialogCost cost;
    for (auto _ : state) {
        cost = measureDialog(int(state.range(0)), int(state.range(1)), int(state.range(2)));
        if (cost.seconds < 0) {
            state.SkipWithError("the dialog's process failed");
            return;
        }
        state.SetIterationTime(cost.seconds);
    }
    state.counters["peak_MB"] = double(cost.peakKilobytes) / 1024;
    state.counters["book_MB"] = double(cost.bookKilobytes) / 1024;
}

/** The ratios of RatioReporter, and the peak memory of the runs that measured one. */
class DialogReporter : public RatioReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto peak = run.counters.find("peak_MB");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && peak != run.counters.end()) {
                m_peakMegabytes[run.benchmark_name()] = peak->second;
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    /** Prints the peak memory of run @p measured over that of run @p base, when both ran. */
    void printPeakRatio(const std::string &label, const std::string &measured, const std::string &base) const
    {
        const auto m = m_peakMegabytes.find(measured);
        const auto b = m_peakMegabytes.find(base);
        if (m != m_peakMegabytes.end() && b != m_peakMegabytes.end()) {
            std::printf("%-52s %10.2fx  (%.1f MB / %.1f MB)\n", label.c_str(), m->second / b->second, m->second, b->second);
        }
    }

private:
    std::map<std::string, double> m_peakMegabytes;
};

std::string dialogRun(int persons, int duplicateEvery, int photoSide)
{
    return "BM_DialogWithPhotos/" + std::to_string(persons) + "/" + std::to_string(duplicateEvery) + "/" + std::to_string(photoSide)
        + "/iterations:1/manual_time";
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    if (argc == 5 && std::strcmp(argv[1], s_dialogRunFlag) == 0) {
        return runDialog(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    buildBook();

    benchmark::RegisterBenchmark("BM_FindDuplicates", BM_FindDuplicates)->Arg(s_persons)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MergeDialogFill", BM_MergeDialogFill)->Arg(s_persons)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintMergeDelegateRows", BM_PaintRows<MergeDelegate>)->Arg(s_paintedRows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintStyledRows", BM_PaintRows<QStyledItemDelegate>)->Arg(s_paintedRows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_DialogWithPhotos", BM_DialogWithPhotos)
        ->Args({s_sameNamePersons, 0, 0})
        ->Args({s_sameNamePersons, 0, 256})
        ->Args({s_sameNamePersons, 0, 512})
        ->Args({s_persons, s_duplicateEvery, 0})
        ->Args({s_persons, s_duplicateEvery, 256})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    DialogReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string arg = "/" + std::to_string(s_persons);
    reporter.printRatio("50000 persons: filled dialog / search alone", "BM_MergeDialogFill" + arg, "BM_FindDuplicates" + arg);
    const std::string rows = "/" + std::to_string(s_paintedRows);
    reporter.printRatio("rows: merge delegate / styled item delegate", "BM_PaintMergeDelegateRows" + rows, "BM_PaintStyledRows" + rows);
    for (const int side : {256, 512}) {
        const std::string label = "100 of one name, " + std::to_string(side) + " px photos / none";
        reporter.printRatio(label + ": time", dialogRun(s_sameNamePersons, 0, side), dialogRun(s_sameNamePersons, 0, 0));
        reporter.printPeakRatio(label + ": peak", dialogRun(s_sameNamePersons, 0, side), dialogRun(s_sameNamePersons, 0, 0));
    }
    const std::string label = "50000 persons, 256 px photos / none";
    reporter.printRatio(label + ": time", dialogRun(s_persons, s_duplicateEvery, 256), dialogRun(s_persons, s_duplicateEvery, 0));
    reporter.printPeakRatio(label + ": peak", dialogRun(s_persons, s_duplicateEvery, 256), dialogRun(s_persons, s_duplicateEvery, 0));
    s_model.reset();
    benchmark::Shutdown();
    return 0;
}
