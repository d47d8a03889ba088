// One closing line per benchmark run, so that two runs (two versions of the code, two
// machines) can be compared at a glance or by a script:
//
//   summary NAME: key=value key=value ...
//
// Times are milliseconds of wall time, memory is the process's peak resident set in MB.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dl::bench {

inline double peakMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

inline std::string figure(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return buf;
}

// The line itself: figures in the order they were added.
class SummaryLine {
public:
    explicit SummaryLine(std::string name) : name_(std::move(name)) {}
    SummaryLine& add(const std::string& key, double value) {
        parts_.push_back(key + "=" + figure(value));
        return *this;
    }
    SummaryLine& add(const std::string& key, const std::string& value) {
        parts_.push_back(key + "=" + value);
        return *this;
    }
    std::string text() const {
        std::ostringstream out;
        out << "summary " << name_ << ":";
        for (const std::string& p : parts_) out << " " << p;
        return out.str();
    }
    void print() const { std::cout << text() << "\n" << std::flush; }

private:
    std::string name_;
    std::vector<std::string> parts_;
};

}  // namespace dl::bench
