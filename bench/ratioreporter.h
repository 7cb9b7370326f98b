// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef RATIOREPORTER_H
#define RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

/**
 * Google Benchmark's console output, remembering the time of every repetition of every
 * benchmark so that a program can print the ratios between its benchmarks once they are
 * done: the ratio of their medians, with the range the single runs span.
 */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    /** How often initializeBenchmarks() runs every benchmark unless told otherwise: enough for a median. */
    static constexpr int DefaultRepetitions = 5;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_seconds[withoutRepetitions(run.benchmark_name())].push_back(run.GetAdjustedRealTime()
                                                                               / benchmark::GetTimeUnitMultiplier(run.time_unit));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /**
     * Prints the median time of benchmark @p measured over that of benchmark @p base, when
     * both ran, and the lowest and highest ratio of any of their runs. The first ratio
     * printed is preceded by a line saying so and how many cores the machine has.
     */
    void printRatio(const std::string &label, const std::string &measured, const std::string &base) const
    {
        const std::vector<double> *m = runSeconds(measured);
        const std::vector<double> *b = runSeconds(base);
        if (!m || !b) {
            return;
        }
        if (!m_headerPrinted) {
            std::printf("ratios of median times, then the range of the single runs' ratios; %u cores\n",
                        std::thread::hardware_concurrency());
            m_headerPrinted = true;
        }
        const auto [mMin, mMax] = std::minmax_element(m->begin(), m->end());
        const auto [bMin, bMax] = std::minmax_element(b->begin(), b->end());
        const double mMedian = median(*m);
        const double bMedian = median(*b);
        std::printf("%-52s %10.2fx  (%.5f s / %.5f s)  %.2f-%.2fx over %zu/%zu runs\n", label.c_str(), mMedian / bMedian, mMedian,
                    bMedian, *mMin / *bMax, *mMax / *bMin, m->size(), b->size());
    }

    /** The seconds of every run of benchmark @p name (with or without its "repeats:" part), or null when it did not run. */
    const std::vector<double> *runSeconds(const std::string &name) const
    {
        const auto found = m_seconds.find(withoutRepetitions(name));
        return found == m_seconds.end() ? nullptr : &found->second;
    }

    static double median(std::vector<double> values)
    {
        if (values.empty()) {
            return 0;
        }
        const auto middle = values.begin() + values.size() / 2;
        std::nth_element(values.begin(), middle, values.end());
        if (values.size() % 2) {
            return *middle;
        }
        return (*middle + *std::max_element(values.begin(), middle)) / 2;
    }

    /** @p name without the "/repeats:N" that Repetitions() adds, so that callers need not spell it. */
    static std::string withoutRepetitions(const std::string &name)
    {
        static const std::regex repeats("/repeats:[0-9]+");
        return std::regex_replace(name, repeats, "");
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    mutable bool m_headerPrinted = false;
};

/**
 * benchmark::Initialize, giving the flags in @p defaults (as "--flag=value") and
 * --benchmark_repetitions=RatioReporter::DefaultRepetitions unless the command line gives
 * them itself. Leaves in @p argv what Initialize did not take.
 */
inline void initializeBenchmarks(int *argc, char **argv, std::vector<std::string> defaults = {})
{
    defaults.push_back("--benchmark_repetitions=" + std::to_string(RatioReporter::DefaultRepetitions));
    std::vector<char *> args(argv, argv + *argc);
    for (std::string &flag : defaults) {
        const std::string key = flag.substr(0, flag.find('=') + 1);
        const bool given = std::any_of(argv + 1, argv + *argc, [&key](const char *arg) {
            return std::strncmp(arg, key.c_str(), key.size()) == 0;
        });
        if (!given) {
            args.insert(args.begin() + 1, &flag[0]);
        }
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // Initialize took every flag it knows, the added ones too: what is left fits in argv.
    std::copy(args.begin(), args.begin() + count, argv);
    argv[count] = nullptr;
    *argc = count;
}

#endif
