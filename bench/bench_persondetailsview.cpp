// SPDX-License-Identifier: LGPL-2.1-or-later
// The person details view for a person with a name and one e-mail address (three rows):
// constructing it, with its scan for field widget plugins, and showing the person, which
// reloads it once. Once with no field plugin installed, once with one that adds a fourth
// row. Beside each, a bare QWidget with the same header labels and a QFormLayout of the
// same number of label rows; the run ends with the ratios between them.
//   bench_persondetailsview [--benchmark_filter=...]

#include <LumoPeople/persondata.h>
#include <LumoPeople/personmanager.h>
#include <LumoPeople/personpluginmanager.h>
#include <LumoPeopleWidgets/persondetailsview.h>
#include "ratioreporter.h"
#include "testcontactstore.h"
#include "testdatasource.h"

#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Orvel;

namespace
{
const QString s_contactUri = QStringLiteral("bench:ada");
const QString s_name = QStringLiteral("Ada Bench");
const QString s_address = QStringLiteral("ada@example.org");
const int s_builtInRows = 3;

QStringList s_plainLibraryPaths;

// Field plugins are searched in the library paths: with the argument 1 also in the
// benchmark's own plugin directory.
void usePluginDirectory(const benchmark::State &state)
{
    QCoreApplication::setLibraryPaths(s_plainLibraryPaths);
    if (state.range(0) == 1) {
        QCoreApplication::addLibraryPath(QStringLiteral(LUMO_BENCH_FIELD_PLUGIN_DIR));
    }
}

void BM_DetailsView(benchmark::State &state)
{
    usePluginDirectory(state);
    PersonData person(s_contactUri);
    int rows = 0;
    for (auto _ : state) {
        auto view = std::make_unique<PersonDetailsView>();
        view->setPerson(&person);
        rows = view->findChild<QFormLayout *>()->rowCount();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = rows;
}

// The same widgets, put together by hand: four header labels in a grid and one
// caption and value label per row.
void BM_BareForm(benchmark::State &state)
{
    const int rowCount = s_builtInRows + int(state.range(0));
    for (auto _ : state) {
        auto widget = std::make_unique<QWidget>();
        auto *const layout = new QVBoxLayout(widget.get());
        auto *const header = new QWidget(widget.get());
        auto *const grid = new QGridLayout(header);
        grid->addWidget(new QLabel(header), 0, 0, 4, 1);
        grid->addWidget(new QLabel(header), 0, 1);
        grid->addWidget(new QLabel(s_name, header), 0, 2);
        grid->addWidget(new QLabel(header), 1, 2);
        layout->addWidget(header);
        auto *const fields = new QWidget(widget.get());
        auto *const form = new QFormLayout(fields);
        for (int row = 0; row < rowCount; ++row) {
            form->addRow(new QLabel(QStringLiteral("Caption:"), widget.get()), new QLabel(s_address, widget.get()));
        }
        layout->addWidget(fields);
        benchmark::DoNotOptimize(form->rowCount());
    }
    state.counters["rows"] = rowCount;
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
    auto *const source = new TestDataSource(QStringLiteral("bench"));
    source->store()->addContact(s_contactUri,
                                {{AbstractContact::NameProperty, s_name}, {AbstractContact::AllEmailsProperty, QStringList{s_address}}});
    source->store()->finishInitialFetch(true);
    PersonPluginManager::setDataSourcePlugins({{source->dataSourceId(), source}});
    s_plainLibraryPaths = QCoreApplication::libraryPaths();

    for (const int plugins : {0, 1}) {
        benchmark::RegisterBenchmark("BM_DetailsView", BM_DetailsView)->Arg(plugins)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_BareForm", BM_BareForm)->Arg(plugins)->Unit(benchmark::kMicrosecond);
    }

    initializeBenchmarks(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const int plugins : {0, 1}) {
        const std::string arg = "/" + std::to_string(plugins);
        const std::string label = plugins == 0 ? "no field plugin: " : "one field plugin: ";
        reporter.printRatio(label + "details view / bare form", "BM_DetailsView" + arg, "BM_BareForm" + arg);
    }
    reporter.printRatio("details view: one field plugin / none", "BM_DetailsView/1", "BM_DetailsView/0");
    benchmark::Shutdown();
    return 0;
}
