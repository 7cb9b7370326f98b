#ifndef RATIOREPORTER_H
#define RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

/**
 * Google Benchmark's console output, remembering the time of every run so that a program
 * can print the ratios between its runs once they are done.
 */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /** Prints the time of run @p measured over that of run @p base, when both ran. */
    void printRatio(const std::string &label, const std::string &measured, const std::string &base) const
    {
        const auto m = m_seconds.find(measured);
        const auto b = m_seconds.find(base);
        if (m != m_seconds.end() && b != m_seconds.end()) {
            std::printf("%-52s %10.2fx  (%.5f s / %.5f s)\n", label.c_str(), m->second / b->second, m->second, b->second);
        }
    }

private:
    std::map<std::string, double> m_seconds;
};

#endif
