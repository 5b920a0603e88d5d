#pragma once
// Console reporters of the benchmark programs that also keep each run's time, so a
// program can print its own time over a reference implementation's after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Keeps the time per iteration in seconds of every plain run (no aggregates), by
// benchmark name, and the names in run order.
class TTimingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            times_[run.benchmark_name()] = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
            order_.push_back(run.benchmark_name());
        }
    }

protected:
    // In run order, prints "  <name> <ratio>" for each run whose reference run
    // referenceOf(name) was timed too; referenceOf returns "" for runs without one.
    void PrintRatios(const std::function<std::string(const std::string&)>& referenceOf, int nameWidth, int ratioWidth) {
        for (const auto& name : order_) {
            const std::string ref = referenceOf(name);
            if (ref.empty()) continue;
            auto it = times_.find(ref);
            if (it == times_.end()) continue;
            std::printf("  %-*s %*.3f\n", nameWidth, name.c_str(), ratioWidth, times_[name] / it->second);
        }
    }

    std::map<std::string, double> times_;
    std::vector<std::string> order_;
};

// Keeps one time per run name, in the run's own time unit: the median when
// --benchmark_repetitions asks for repetitions, else the single run's time.
class TMedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
                medians_[name] = true;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.count(name)) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
    }

    std::map<std::string, double> times;

private:
    std::map<std::string, bool> medians_;
};
