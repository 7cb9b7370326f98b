// SPDX-License-Identifier: LGPL-2.1-or-later
// The duplicates manager over a book of 50,000 persons, 5 % of them carrying the name of an
// earlier person: the time from setPersonsModel() to the filled list, beside the duplicate
// search alone in the same run; and the merge delegate painting 1,000 rows into an image,
// as time per row, beside Qt's styled item delegate painting the same rows.
// Then the dialog over vCard files, each run in a process of its own for its peak resident
// memory, from setPersonsModel() until it is painted with its first group opened: 100
// persons of one name (4,950 matches in one group) with JPEG photos of 256 × 256 and
// 512 × 512 pixels or none, the book of 50,000 persons with 256 × 256 photos or none, and
// 1,000 persons of one name without photos. The vCard source reads a photo from its file
// and decodes it on every request.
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
#include "vcarddatasource.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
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
// 499,500 matches in one group.
const int s_manySameNamePersons = 1000;
// The photos of a book, each shown by every hundredth card.
const int s_distinctPhotos = 100;
const char s_dialogRunFlag[] = "--dialog-run";

// Built once by buildBook() and used by the search and the dialog alike, so that their times
// compare. main() resets it by hand, because a static would otherwise outlive the QApplication.
std::unique_ptr<PersonsModel> s_model;

void buildBook()
{
    registerNamedBook(s_persons, s_duplicateEvery);
    s_model = std::make_unique<PersonsModel>();
    // The model's report of its load, which the dialog hears of, is not part of any run.
    QCoreApplication::processEvents();
}

// The floor for the dialog's time: the search on the same model, with no widgets around it.
void BM_FindDuplicates(benchmark::State &state)
{
    int found = 0;
    for (auto _ : state) {
        found = searchDuplicates(s_model.get()).size();
    }
    state.counters["matches"] = found;
}

// Every iteration gets a new dialog, so that each fill starts from an unused one. Making and
// destroying it happen with the clock stopped.
void BM_MergeDialogFill(benchmark::State &state)
{
    int groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dialog = std::make_unique<MergeDialog>();
        const QStandardItemModel *const list = dialog->findChild<QStandardItemModel *>();
        const QListView *const view = dialog->findChild<QListView *>();
        state.ResumeTiming();

        // The filling may go on in the event loop after this call returns. The cast below gives
        // null while the view has another delegate, so the loop ends only once a MergeDelegate is
        // installed; a dialog that stopped installing one would hang here.
        dialog->setPersonsModel(s_model.get());
        // Filled when the delegate comes, right after the groups.
        while (!qobject_cast<MergeDelegate *>(view->itemDelegate())) {
            QCoreApplication::processEvents();
        }

        state.PauseTiming();
        // Read before the reset, as the list is a child of the dialog and goes with it.
        groups = list->rowCount();
        dialog.reset();
        // processEvents() leaves deleteLater() requests alone, so they are carried out here, off
        // the clock, instead of piling up over the iterations.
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
        // 3,000 children in all, there for the merge delegate. The styled delegate paints the
        // group's index alone.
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

// The folder of @p size cards with JPEG photos of photoSide × photoSide pixels, unless it
// is 0: all of one name when duplicateEvery is 0, otherwise every duplicateEvery-th
// repeating an earlier card's name. Its path is the contact path of a vCard source; it is
// written once for all the runs that read it.
QString cardFolder(int size, int duplicateEvery, int photoSide)
{
    static std::map<std::string, std::unique_ptr<QTemporaryDir>> s_folders;
    std::unique_ptr<QTemporaryDir> &folder = s_folders[std::to_string(size) + "/" + std::to_string(duplicateEvery) + "/" + std::to_string(photoSide)];
    if (folder) {
        return folder->path();
    }
    folder = std::make_unique<QTemporaryDir>();
    const QString collection = folder->filePath(QStringLiteral("all"));
    QDir().mkpath(collection);
    QByteArrayList photos;
    for (int i = 0; photoSide > 0 && i < s_distinctPhotos; ++i) {
        QImage photo(photoSide, photoSide, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 359 / s_distinctPhotos, 200, 200));
        QBuffer jpeg;
        jpeg.open(QIODevice::WriteOnly);
        photo.save(&jpeg, "JPEG");
        photos.append("PHOTO:data:image/jpeg;base64," + jpeg.data().toBase64() + "\r\n");
    }
    QRandomGenerator random(size);
    for (int i = 0; i < size; ++i) {
        const int named = duplicateEvery == 0 ? 0 : i % duplicateEvery == duplicateEvery - 1 ? random.bounded(i) : i;
        QFile file(QStringLiteral("%1/card-%2.vcf").arg(collection).arg(i));
        if (!file.open(QIODevice::WriteOnly)) {
            qFatal("cannot write the benchmark's cards");
        }
        file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:card-%1\r\nFN:Person %2\r\nN:%2;Person;;;\r\n").arg(i).arg(named).toUtf8());
        file.write(photos.isEmpty() ? QByteArray() : photos.at(i % photos.size()));
        file.write("END:VCARD\r\n");
    }
    return folder->path();
}

// The highest resident memory of this process so far, in kilobytes; unlike the rusage of a
// child, it starts anew with the program, whatever the parent process held.
long residentPeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (QByteArray line; !(line = status.readLine()).isEmpty();) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
        }
    }
    return -1;
}

// The child process of BM_DialogWithPhotos over the cards in @p folder: prints the seconds
// from setPersonsModel() until the dialog is painted with its first group opened, as a user
// opens it, and the peak resident kilobytes before, with the cards loaded, and after.
int runDialog(const char *folder)
{
    qputenv("LUMOPEOPLE_VCARD_PATH", folder);
    PersonPluginManager::setDataSourcePlugins({{QStringLiteral("vcard"), new VCardDataSource(nullptr, {})}});
    PersonsModel model;
    QEventLoop loaded;
    QObject::connect(&model, &PersonsModel::modelInitialized, &loaded, &QEventLoop::quit);
    loaded.exec();
    MergeDialog dialog;
    dialog.show();
    auto *const view = dialog.findChild<QListView *>();

    const long bookKilobytes = residentPeakKilobytes();
    QElapsedTimer timer;
    timer.start();
    dialog.setPersonsModel(&model);
    const MergeDelegate *delegate = nullptr;
    while (!(delegate = qobject_cast<MergeDelegate *>(view->itemDelegate()))) {
        QCoreApplication::processEvents();
    }
    const QModelIndex first = view->model()->index(0, 0);
    view->setCurrentIndex(first);
    QCoreApplication::processEvents();
    if (!delegate->isExtended(first) || dialog.grab().isNull()) {
        return 1;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%f %ld %ld\n", seconds, bookKilobytes, residentPeakKilobytes());
    return 0;
}

/** What one run of the dialog in a process of its own cost. */
struct DialogCost {
    double seconds = -1; ///< as the process measured it; -1 when it failed
    long peakKilobytes = 0;
    long bookKilobytes = 0; ///< the peak before the dialog searched
};

DialogCost measureDialog(const QString &folder)
{
    DialogCost cost;
    int output[2];
    if (pipe(output) != 0) {
        return cost;
    }
    const QByteArray path = QFile::encodeName(folder);
    char *const argv[] = {const_cast<char *>("/proc/self/exe"), const_cast<char *>(s_dialogRunFlag), const_cast<char *>(path.constData()), nullptr};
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
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(printed.c_str(), "%lf %ld %ld", &cost.seconds, &cost.bookKilobytes, &cost.peakKilobytes) != 3) {
        cost.seconds = -1;
    }
    return cost;
}

// Arguments: persons, duplicateEvery (0: all of one name), photo side (0: no photos).
void BM_DialogWithPhotos(benchmark::State &state)
{
    const QString folder = cardFolder(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    DialogCost cost;
    for (auto _ : state) {
        cost = measureDialog(folder);
        if (cost.seconds < 0) {
            state.SkipWithError("the dialog's process failed");
            return;
        }
        state.SetIterationTime(cost.seconds);
    }
    state.counters["peak_MB"] = double(cost.peakKilobytes) / 1024;
    state.counters["book_MB"] = double(cost.bookKilobytes) / 1024;
}

/** The ratios of RatioReporter, and those of the peak memory of the runs that measured one. */
class DialogReporter : public RatioReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const auto peak = run.counters.find("peak_MB");
            const auto book = run.counters.find("book_MB");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && peak != run.counters.end() && book != run.counters.end()) {
                Memory &memory = m_memory[withoutRepetitions(run.benchmark_name())];
                memory.peaks.push_back(peak->second);
                memory.books.push_back(book->second);
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    /**
     * Prints the median peak memory of benchmark @p measured over that of benchmark @p base,
     * when both ran, and what the dialog added to the median peak of the loaded cards in each.
     */
    void printPeakRatio(const std::string &label, const std::string &measured, const std::string &base) const
    {
        const auto m = m_memory.find(withoutRepetitions(measured));
        const auto b = m_memory.find(withoutRepetitions(base));
        if (m != m_memory.end() && b != m_memory.end()) {
            const double mPeak = median(m->second.peaks);
            const double bPeak = median(b->second.peaks);
            std::printf("%-52s %10.2fx  (%.1f MB / %.1f MB; the dialog's own %.1f MB / %.1f MB)\n", label.c_str(), mPeak / bPeak,
                        mPeak, bPeak, mPeak - median(m->second.books), bPeak - median(b->second.books));
        }
    }

private:
    /** The peaks of every repetition, and what the loaded cards took in each. */
    struct Memory {
        std::vector<double> peaks;
        std::vector<double> books;
    };
    std::map<std::string, Memory> m_memory;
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
    if (argc == 3 && std::strcmp(argv[1], s_dialogRunFlag) == 0) {
        return runDialog(argv[2]);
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
        ->Args({s_manySameNamePersons, 0, 0})
        ->Args({s_persons, s_duplicateEvery, 0})
        ->Args({s_persons, s_duplicateEvery, 256})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);

    initializeBenchmarks(&argc, argv);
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
