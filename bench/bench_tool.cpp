// The lumopeople tool over a generated address book of LUMO_BENCH_CARDS cards (default
// 100,000; one card per file, two collections, 3 % of the names given twice), beside `cat`
// of the same files and a Python script over python3-vobject, in the same run. Each run is
// a whole process: wall time, its peak resident memory and when its first output came.
// A table at the end sets every command beside cat.
#include "generatedcards.h"
#include "ratioreporter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts each command as a child process, reads its output through a pipe and turns what it cost
// into benchmark results. The benchmark functions only build a command line; measure() runs it
// through runProcess() once per iteration and reports the child's wall time as the manual time.
// They share one address book, which the first call of addressBook() generates and later calls
// reuse. ToolReporter keeps the finished runs by their full name, and main() looks them up by the
// same names for the closing table, so registrations and those strings have to agree.
extern char **environ;

namespace
{
using Clock = std::chrono::steady_clock;

// The pairs grow with the square of this: 1000 * 999 / 2 = 499,500. main() computes that product
// in int, which holds up to 46,341 cards.
const int s_sameNameCards = 1000;

/** One generated address book, made once for the whole program. */
struct AddressBook {
    // Owns everything below it: the folders, the file list and the database go when the static
    // book is destroyed at exit.
    QTemporaryDir dir;
    QString contacts;  ///< the folder of the two collections
    QString sameName;  ///< a folder of s_sameNameCards cards of one name
    QString fileList;  ///< every card file of `contacts`, one per line
    // Only a path here. Every tool command gets the same one, so what one run stores there is
    // still present for the next.
    QString database;
    int cards = 0;
    // The size of the files in `contacts` alone; the cards of one name are not counted.
    qint64 bytes = 0;
};

// Ends the whole program on failure, since figures over a partial address book would mean nothing.
void writeCard(const QString &path, int number, const QString &name)
{
    if (!GeneratedCards::write(path, number, name)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

const AddressBook &addressBook()
{
    // The initializer of a local static runs once, on the first call; after that the function just
    // returns the finished book.
    static const std::unique_ptr<AddressBook> s_book = [] {
        auto book = std::make_unique<AddressBook>();
        book->contacts = book->dir.filePath(QStringLiteral("contacts"));
        book->sameName = book->dir.filePath(QStringLiteral("same-name"));
        book->database = book->dir.filePath(QStringLiteral("persondb"));
        const QStringList collections = {QStringLiteral("personal"), QStringLiteral("work")};
        for (const QString &collection : collections) {
            QDir().mkpath(book->contacts + QLatin1Char('/') + collection);
        }
        QDir().mkpath(book->sameName + QStringLiteral("/all"));
        book->cards = GeneratedCards::count();
        QByteArray list;
        for (int i = 0; i < book->cards; ++i) {
            const QString path = GeneratedCards::path(book->contacts, i);
            writeCard(path, i, GeneratedCards::name(i));
            // The newline ends each path, matching the delimiter BM_CatFiles gives to xargs.
            list += path.toUtf8() + '\n';
            book->bytes += QFileInfo(path).size();
        }
        for (int i = 0; i < s_sameNameCards; ++i) {
            writeCard(QStringLiteral("%1/all/card-%2.vcf").arg(book->sameName).arg(i), i, QStringLiteral("Sam Same"));
        }
        // The QFile is local to the lambda, so its destructor flushes and closes the list before
        // any command can read it.
        book->fileList = book->dir.filePath(QStringLiteral("files.txt"));
        QFile listFile(book->fileList);
        listFile.open(QIODevice::WriteOnly);
        listFile.write(list);
        return book;
    }();
    return *s_book;
}

/** What one finished process cost. */
struct ProcessCost {
    double seconds = 0;
    double firstOutputSeconds = -1; ///< until its first output byte; -1 when it wrote nothing
    long peakKilobytes = 0;
    // The exit code. It stays -1 when the pipe or the spawn failed and is set to -1 when a signal
    // ended the child, so measure() takes every value but 0 as a failure.
    int status = -1;
};

/** Runs @p argv with @p vcardPath as the contact folders, reading and discarding its output. */
ProcessCost runProcess(const std::vector<std::string> &argv, const QString &vcardPath)
{
    // Set in this process; the child inherits it through the `environ` passed to posix_spawnp().
    qputenv("LUMOPEOPLE_VCARD_PATH", vcardPath.toLocal8Bit());
    int output[2];
    if (pipe(output) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // Error output is dropped so that it can't mix with the benchmark report.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &arg : argv) {
        // posix_spawnp() wants non-const pointers. They point into the strings of `argv`, which
        // outlive the call.
        args.push_back(const_cast<char *>(arg.c_str()));
    }
    args.push_back(nullptr);

    ProcessCost cost;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // Searches PATH, so a bare name such as "xargs" works. It returns an error number instead of
    // setting errno.
    const int spawned = posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end: while it is open, read() below would never see the
    // end of the output and the loop would hang.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return cost;
    }
    char buffer[65536];
    // Reads until the child closes its output. Without this a child that writes more than the pipe
    // holds would block forever.
    for (;;) {
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        if (cost.firstOutputSeconds < 0) {
            cost.firstOutputSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
    }
    close(output[0]);
    int status = 0;
    struct rusage usage {};
    // wait4() gives the usage of this one child, where getrusage(RUSAGE_CHILDREN) would mix in
    // earlier runs.
    wait4(pid, &status, 0, &usage);
    // Taken after the wait, so the time includes the child's teardown after its last output.
    cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Linux gives ru_maxrss in kilobytes.
    cost.peakKilobytes = usage.ru_maxrss;
    cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return cost;
}

// The time is averaged over the iterations by the library, but the counters describe the last run
// only. @p contacts is just the divisor for the memory per contact: 204,800 KB over 100,000
// contacts give 200 MB and 2.048 KB each.
void measure(benchmark::State &state, const std::vector<std::string> &argv, const QString &vcardPath, int contacts)
{
    ProcessCost last;
    for (auto _ : state) {
        last = runProcess(argv, vcardPath);
        if (last.status != 0) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MB"] = double(last.peakKilobytes) / 1024;
    state.counters["peak_KB_per_contact"] = double(last.peakKilobytes) / contacts;
    // A command that wrote nothing gets no such counter; printRow() then shows -1.
    if (last.firstOutputSeconds >= 0) {
        state.counters["first_output_ms"] = last.firstOutputSeconds * 1000;
    }
}

std::vector<std::string> tool(std::initializer_list<const char *> arguments)
{
    // The database option precedes the given arguments: {"--json", "list"} becomes the tool,
    // --database, the path, --json, list.
    std::vector<std::string> argv{LUMOPEOPLE_TOOL, "--database", addressBook().database.toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

void BM_CatFiles(benchmark::State &state)
{
    const AddressBook &book = addressBook();
    // With the newline as the only delimiter, blanks and quotes in a path stay literal. xargs
    // splits a list too long for one command line over several cat processes, and their start-up
    // is part of the time.
    measure(state, {"xargs", "-a", book.fileList.toStdString(), "-d", "\n", "cat"}, book.contacts, book.cards);
    state.counters["card_MB"] = double(book.bytes) / (1 << 20);
}

void BM_ToolList(benchmark::State &state)
{
    measure(state, tool({"list"}), addressBook().contacts, addressBook().cards);
}

void BM_ToolJsonList(benchmark::State &state)
{
    measure(state, tool({"--json", "list"}), addressBook().contacts, addressBook().cards);
}

void BM_ToolDuplicates(benchmark::State &state)
{
    measure(state, tool({"duplicates"}), addressBook().contacts, addressBook().cards);
}

// 1,000 persons of one name make 499,500 pairs: output streams out while it is made.
void BM_ToolDuplicatesOfOneName(benchmark::State &state)
{
    measure(state, tool({"duplicates"}), addressBook().sameName, s_sameNameCards);
}

void BM_ToolJsonDuplicatesOfOneName(benchmark::State &state)
{
    measure(state, tool({"--json", "duplicates"}), addressBook().sameName, s_sameNameCards);
}

void BM_PythonVobjectList(benchmark::State &state)
{
    measure(state, {LUMO_VOBJECT_PYTHON, LUMO_VOBJECT_LIST_SCRIPT, addressBook().contacts.toStdString()}, addressBook().contacts,
            addressBook().cards);
}

// The iteration count and the manual time become part of the run's name, as in
// "BM_CatFiles/iterations:3/manual_time". Changing either here needs the same change in main(), or
// the row silently drops out of the table.
BENCHMARK(BM_CatFiles)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolJsonList)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolDuplicates)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolDuplicatesOfOneName)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToolJsonDuplicatesOfOneName)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonVobjectList)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

/** The ratios of RatioReporter, and a table of every run's time, memory and first output beside cat. */
class ToolReporter : public RatioReporter
{
public:
    // Keeps the plain, successful runs and skips aggregates and failures, then passes all of them
    // on so that the base class still reports them. A repeated run of the same name replaces the
    // earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                Row &row = m_rows[run.benchmark_name()];
                // The adjusted time is per iteration in the run's own unit, and the multiplier is
                // that unit's count per second: 2500 ms / 1000 = 2.5 s.
                row.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                row.counters = run.counters;
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    /** One line for run @p name: its time, that over the time of run @p base, its peak memory and first output. */
    void printRow(const char *label, const std::string &name, const std::string &base) const
    {
        const auto row = m_rows.find(name);
        // A run that was filtered out or failed has no row and prints no line.
        if (row == m_rows.end()) {
            return;
        }
        const auto baseRow = m_rows.find(base);
        const auto counter = [&row](const char *key) {
            const auto it = row->second.counters.find(key);
            return it == row->second.counters.end() ? -1.0 : double(it->second);
        };
        // The dash stays when the base run is missing, or when the caller passes an empty name
        // because there is nothing to compare with.
        char ratio[16] = "-";
        if (baseRow != m_rows.end()) {
            std::snprintf(ratio, sizeof ratio, "%.2fx", row->second.seconds / baseRow->second.seconds);
        }
        // The widths match the header in main(): "%9.3f s" fills 11 characters, as "%11s" does
        // there.
        std::printf("%-40s %9.3f s %8s %9.1f MB %8.2f KB %10.0f ms\n", label, row->second.seconds, ratio, counter("peak_MB"),
                    counter("peak_KB_per_contact"), counter("first_output_ms"));
    }

private:
    struct Row {
        double seconds = 0;
        benchmark::UserCounters counters;
    };
    std::map<std::string, Row> m_rows;
};
}

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("generating %d cards...\n", GeneratedCards::count());
    // Generates the cards right after the message instead of inside whichever benchmark asks
    // first.
    addressBook();
    ToolReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string cat = "BM_CatFiles/iterations:3/manual_time";
    const std::string list = "BM_ToolList/iterations:3/manual_time";
    const std::string jsonList = "BM_ToolJsonList/iterations:3/manual_time";
    const std::string duplicates = "BM_ToolDuplicates/iterations:3/manual_time";
    const std::string python = "BM_PythonVobjectList/iterations:1/manual_time";
    std::printf("\n");
    reporter.printRatio("list / cat of the same files", list, cat);
    reporter.printRatio("--json list / cat", jsonList, cat);
    reporter.printRatio("duplicates / cat", duplicates, cat);
    reporter.printRatio("list / python3-vobject listing", list, python);
    reporter.printRatio("python3-vobject listing / cat", python, cat);

    std::printf("\n%d cards, %.1f MB of card text; peak is the resident set, first output the first byte read from the pipe\n",
                addressBook().cards, double(addressBook().bytes) / (1 << 20));
    std::printf("%-40s %11s %8s %12s %11s %13s\n", "command", "time", "x cat", "peak", "per contact", "first output");
    reporter.printRow("cat of the card files", cat, cat);
    reporter.printRow("lumopeople list", list, cat);
    reporter.printRow("lumopeople --json list", jsonList, cat);
    reporter.printRow("lumopeople duplicates", duplicates, cat);
    reporter.printRow("python3-vobject listing", python, cat);
    std::printf("%d cards of one name, %d pairs:\n", s_sameNameCards, s_sameNameCards * (s_sameNameCards - 1) / 2);
    // cat never reads the cards of one name, so these rows have no base and show a dash.
    reporter.printRow("lumopeople duplicates", "BM_ToolDuplicatesOfOneName/iterations:1/manual_time", std::string());
    reporter.printRow("lumopeople --json duplicates", "BM_ToolJsonDuplicatesOfOneName/iterations:1/manual_time", std::string());
    return 0;
}
