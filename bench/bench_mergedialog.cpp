// The duplicates manager over a book of 50,000 persons, 5 % of them carrying the name of an
// earlier person: the time from setPersonsModel() to the filled list, beside the duplicate
// search alone in the same run; and the merge delegate painting 1,000 rows into an image,
// as time per row, beside Qt's styled item delegate painting the same rows.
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
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Orvel;

namespace
{
// One person in 20 repeats an earlier name: 5 % of 50,000, or 2,500. s_persons also becomes part
// of the benchmark names that main() looks up.
const int s_persons = 50000;
const int s_duplicateEvery = 20;
const int s_paintedRows = 1000;
const int s_matchesPerPaintedRow = 3;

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
    // Set after initFrom(), which puts the view's own rectangle here. All rows are painted at this
    // one place, so the image is one row high.
    option.rect = QRect(QPoint(), QSize(450, MergeDelegate::s_decorationSize.height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);

    for (auto _ : state) {
        QPainter painter(&image);
        for (int row = 0; row < s_paintedRows; ++row) {
            delegate->paint(&painter, option, groups.index(row, 0));
        }
    }
    // The rate is rows per second, and kInvert turns it into time per row: 1,000 rows in 2 ms are
    // 500,000 a second, shown as 2 µs.
    state.counters["row"] = benchmark::Counter(s_paintedRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
}

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin on construction. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    PersonManager::instance(dir.filePath(QStringLiteral("persondb")));
    PersonPluginManager::setAutoloadDataSourcePlugins(false);
    buildBook();

    // The functions do not read the argument; it puts the size into the name, as in
    // BM_FindDuplicates/50000, by which printRatio() is asked below.
    benchmark::RegisterBenchmark("BM_FindDuplicates", BM_FindDuplicates)->Arg(s_persons)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MergeDialogFill", BM_MergeDialogFill)->Arg(s_persons)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintMergeDelegateRows", BM_PaintRows<MergeDelegate>)->Arg(s_paintedRows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaintStyledRows", BM_PaintRows<QStyledItemDelegate>)->Arg(s_paintedRows)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string arg = "/" + std::to_string(s_persons);
    reporter.printRatio("50000 persons: filled dialog / search alone", "BM_MergeDialogFill" + arg, "BM_FindDuplicates" + arg);
    const std::string rows = "/" + std::to_string(s_paintedRows);
    reporter.printRatio("rows: merge delegate / styled item delegate", "BM_PaintMergeDelegateRows" + rows, "BM_PaintStyledRows" + rows);
    s_model.reset();
    benchmark::Shutdown();
    return 0;
}
