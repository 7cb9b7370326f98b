// SPDX-License-Identifier: LGPL-2.1-or-later
// The lumopeople tool over generated address books of LUMO_BENCH_CARDS cards each (default
// 100,000; one card per file, two collections, 3 % of the names given twice): tiny cards,
// and cards as users have them (realisticcards.h), beside `cat` of the same files and a
// Python script over python3-vobject. Each run is a whole process: wall time, its peak
// resident memory and when its first output came. Every command runs once untimed, then
// the repetitions of all commands take turns in random order, so that a slow spell of the
// machine falls on all of them alike; ratios and the table at the end are of medians.
#include "generatedcards.h"
#include "ratioreporter.h"
#include "realisticcards.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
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

/** A folder of card files, made once for the whole program. */
struct Book {
    QString contacts;
    // Only a path here. Every tool command gets the same one, so what one run stores there is
    // still present for the next.
    QString database;
    int cards = 0;
    // The size of the files in `contacts` alone; the cards of one name are not counted.
    qint64 bytes = 0;
};

struct Books {
    QTemporaryDir dir;
    Book tiny;      ///< GeneratedCards in the collections "personal" and "work"
    Book realistic; ///< RealisticCards in the same files
    Book sameName;  ///< s_sameNameCards tiny cards of one name
};

/** Writes @p count cards into a new folder @p name of @p dir by @p write(path, number), exiting when it cannot. */
Book writeBook(const QTemporaryDir &dir, const QString &name, int count, const std::function<bool(const QString &, int)> &write)
{
    Book book;
    book.contacts = dir.filePath(name);
    book.database = dir.filePath(name + QStringLiteral("-persondb"));
    book.cards = count;
    QDir().mkpath(book.contacts + QStringLiteral("/personal"));
    QDir().mkpath(book.contacts + QStringLiteral("/work"));
    for (int i = 0; i < count; ++i) {
        const QString path = GeneratedCards::path(book.contacts, i);
        if (!write(path, i)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(EXIT_FAILURE);
        }
        book.bytes += QFileInfo(path).size();
    }
    return book;
}

const Books &books()
{
    static const std::unique_ptr<Books> s_books = [] {
        auto books = std::make_unique<Books>();
        const int count = GeneratedCards::count();
        books->tiny = writeBook(books->dir, QStringLiteral("tiny"), count, [](const QString &path, int number) {
            return GeneratedCards::write(path, number, GeneratedCards::name(number));
        });
        books->realistic = writeBook(books->dir, QStringLiteral("realistic"), count, RealisticCards::write);
        books->sameName = writeBook(books->dir, QStringLiteral("same-name"), s_sameNameCards, [](const QString &path, int number) {
            return GeneratedCards::write(path, number, QStringLiteral("Sam Same"));
        });
        return books;
    }();
    return *s_books;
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

/**
 * One repetition of benchmark @p name, @p argv over @p book, after one untimed run of it
 * the first time (files and libraries cached).
 */
void measure(benchmark::State &state, const std::string &name, const std::vector<std::string> &argv, const Book &book)
{
    static std::set<std::string> s_warm;
    if (s_warm.insert(name).second && runProcess(argv, book.contacts).status != 0) {
        state.SkipWithError("the command failed");
        return;
    }
    ProcessCost last;
    for (auto _ : state) {
        last = runProcess(argv, book.contacts);
        if (last.status != 0) {
            state.SkipWithError("the command failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MB"] = double(last.peakKilobytes) / 1024;
    state.counters["peak_KB_per_contact"] = double(last.peakKilobytes) / book.cards;
    if (last.firstOutputSeconds >= 0) {
        state.counters["first_output_ms"] = last.firstOutputSeconds * 1000;
    }
}

std::vector<std::string> tool(const Book &book, std::initializer_list<const char *> arguments)
{
    std::vector<std::string> argv{LUMOPEOPLE_TOOL, "--database", book.database.toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

/**
 * cat of the files the tool reads, found as the tool finds them: every folder below the
 * contact folder walked, hidden entries skipped, files ending in .vcf in any case.
 */
std::vector<std::string> catOfCards(const Book &book)
{
    return {"find", book.contacts.toStdString(), "-name", ".*", "-prune", "-o", "-type", "f", "-iname", "*.vcf", "-exec", "cat", "{}", "+"};
}

std::vector<std::string> pythonVobjectList(const Book &book)
{
    return {LUMO_VOBJECT_PYTHON, LUMO_VOBJECT_LIST_SCRIPT, book.contacts.toStdString()};
}

/** The name Google Benchmark gives a benchmark registered as @p name below. */
std::string runName(const std::string &name)
{
    return name + "/iterations:1/manual_time";
}

void registerCommand(const std::string &name, const Book &(*book)(), std::vector<std::string> (*command)(const Book &))
{
    benchmark::RegisterBenchmark(name.c_str(), [name, book, command](benchmark::State &state) {
        measure(state, name, command(book()), book());
    })->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

const Book &tinyBook()
{
    return books().tiny;
}

const Book &realisticBook()
{
    return books().realistic;
}

const Book &sameNameBook()
{
    return books().sameName;
}

const std::vector<std::pair<std::string, const Book &(*)()>> s_books = {{"tiny", tinyBook}, {"realistic", realisticBook}};

void registerBenchmarks()
{
    for (const auto &[suffix, book] : s_books) {
        registerCommand("BM_CatFiles/" + suffix, book, catOfCards);
        registerCommand("BM_ToolList/" + suffix, book, [](const Book &b) { return tool(b, {"list"}); });
        registerCommand("BM_ToolJsonList/" + suffix, book, [](const Book &b) { return tool(b, {"--json", "list"}); });
        registerCommand("BM_ToolDuplicates/" + suffix, book, [](const Book &b) { return tool(b, {"duplicates"}); });
        registerCommand("BM_ToolDuplicatesAll/" + suffix, book, [](const Book &b) { return tool(b, {"duplicates", "--all"}); });
        registerCommand("BM_PythonVobjectList/" + suffix, book, pythonVobjectList);
    }
    // 1,000 persons of one name make 499,500 pairs: output streams out while it is made.
    registerCommand("BM_ToolDuplicatesOfOneName", sameNameBook, [](const Book &b) { return tool(b, {"duplicates"}); });
    registerCommand("BM_ToolJsonDuplicatesOfOneName", sameNameBook, [](const Book &b) { return tool(b, {"--json", "duplicates"}); });
}

/** The ratios of RatioReporter, and a table of every benchmark's median time, memory and first output beside cat. */
class ToolReporter : public RatioReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                std::map<std::string, std::vector<double>> &counters = m_counters[withoutRepetitions(run.benchmark_name())];
                for (const auto &[key, counter] : run.counters) {
                    counters[key].push_back(counter.value);
                }
            }
        }
        RatioReporter::ReportRuns(runs);
    }

    /** One line for benchmark @p name: its median time and range, that over the median of @p base, its peak memory and first output. */
    void printRow(const char *label, const std::string &name, const std::string &base) const
    {
        const std::vector<double> *seconds = runSeconds(name);
        if (!seconds) {
            return;
        }
        const std::map<std::string, std::vector<double>> &counters = m_counters.at(name);
        const auto counter = [&counters](const char *key) {
            const auto it = counters.find(key);
            return it == counters.end() ? -1.0 : median(it->second);
        };
        const double time = median(*seconds);
        char ratio[16] = "-";
        if (const std::vector<double> *baseSeconds = runSeconds(base)) {
            std::snprintf(ratio, sizeof ratio, "%.2fx", time / median(*baseSeconds));
        }
        char range[32];
        const auto [fastest, slowest] = std::minmax_element(seconds->begin(), seconds->end());
        std::snprintf(range, sizeof range, "%.3f-%.3f", *fastest, *slowest);
        std::printf("%-36s %9.3f s %13s %8s %9.1f MB %8.2f KB %10.0f ms\n", label, time, range, ratio, counter("peak_MB"),
                    counter("peak_KB_per_contact"), counter("first_output_ms"));
    }

private:
    std::map<std::string, std::map<std::string, std::vector<double>>> m_counters;
};
}

int main(int argc, char **argv)
{
    initializeBenchmarks(&argc, argv, {"--benchmark_enable_random_interleaving=true"});
    registerBenchmarks();
    std::printf("generating twice %d cards...\n", GeneratedCards::count());
    books();
    ToolReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n");
    for (const auto &[suffix, book] : s_books) {
        const std::string cat = runName("BM_CatFiles/" + suffix);
        const std::string list = runName("BM_ToolList/" + suffix);
        const std::string python = runName("BM_PythonVobjectList/" + suffix);
        const std::string cards = suffix + " cards: ";
        reporter.printRatio(cards + "list / cat of the same files", list, cat);
        reporter.printRatio(cards + "--json list / cat", runName("BM_ToolJsonList/" + suffix), cat);
        reporter.printRatio(cards + "duplicates / cat", runName("BM_ToolDuplicates/" + suffix), cat);
        reporter.printRatio(cards + "duplicates --all / list", runName("BM_ToolDuplicatesAll/" + suffix), list);
        reporter.printRatio(cards + "list / python3-vobject listing", list, python);
        reporter.printRatio(cards + "python3-vobject listing / cat", python, cat);
    }

    std::printf("\nmedians; peak is the resident set, first output the first byte read from the pipe\n");
    for (const auto &[suffix, book] : s_books) {
        const std::string cat = runName("BM_CatFiles/" + suffix);
        std::printf("%d %s cards, %.1f MB of card text:\n", book().cards, suffix.c_str(), double(book().bytes) / (1 << 20));
        std::printf("%-36s %11s %13s %8s %12s %11s %13s\n", "command", "time", "range", "x cat", "peak", "per contact", "first output");
        reporter.printRow("cat of the card files", cat, cat);
        reporter.printRow("lumopeople list", runName("BM_ToolList/" + suffix), cat);
        reporter.printRow("lumopeople --json list", runName("BM_ToolJsonList/" + suffix), cat);
        reporter.printRow("lumopeople duplicates", runName("BM_ToolDuplicates/" + suffix), cat);
        reporter.printRow("lumopeople duplicates --all", runName("BM_ToolDuplicatesAll/" + suffix), cat);
        reporter.printRow("python3-vobject listing", runName("BM_PythonVobjectList/" + suffix), cat);
    }
    std::printf("%d cards of one name, %d pairs:\n", s_sameNameCards, s_sameNameCards * (s_sameNameCards - 1) / 2);
    reporter.printRow("lumopeople duplicates", runName("BM_ToolDuplicatesOfOneName"), std::string());
    reporter.printRow("lumopeople --json duplicates", runName("BM_ToolJsonDuplicatesOfOneName"), std::string());
    return 0;
}
