// A Google Benchmark console report that keeps each benchmark's time for the summary line.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace dl::bench {

// The console report of a Google Benchmark run that also keeps each benchmark's wall time
// per iteration (the median when repetitions are asked for) for the summary line.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            std::string name = r.run_name.function_name;
            if (!r.run_name.args.empty()) name += "/" + r.run_name.args;
            const double ms = r.GetAdjustedRealTime() * multiplierToMs(r.time_unit);
            bool found = false;
            for (auto& [n, v] : times_)
                if (n == name) v = ms, found = true;
            if (!found) times_.emplace_back(name, ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The wall time of the named benchmark in ms, or -1 when it did not run.
    double ms(const std::string& name) const {
        for (const auto& [n, v] : times_)
            if (n == name) return v;
        return -1;
    }

private:
    static double multiplierToMs(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1;
        case benchmark::kSecond: return 1e3;
        }
        return 1;
    }
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace dl::bench
