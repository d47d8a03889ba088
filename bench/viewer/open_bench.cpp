// Opening the 200,000-record generated site plan in the window, as a user drops it: how
// long until it shows, and the longest stretch the window's thread was kept from its
// events meanwhile (a timer asks every millisecond; a late tick is the window frozen).
//
// With --at-once the drawing is built on the window's thread, as small drawings are, for
// comparison.
//
//   bench_open [--records N] [--rounds K] [--at-once]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bench/common/summary.h"
#include "tools/dev/sample/site_plan.h"
#include "viewer/main_window.h"

namespace {

struct Opening {
    double shownMs = 0;      // from the drop until the drawing is open
    double longestGapMs = 0; // the longest time between two of the timer's ticks
};

QByteArray bytesOf(const std::vector<std::uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

Opening openOnce(const dl::sample::SitePlanFiles& f, bool atOnce) {
    dl::MainWindow w;
    w.resize(1440, 900);
    w.show();
    QApplication::processEvents();
    dl::Viewer& v = w.viewer();
    if (atOnce) v.backgroundBuildBytes = std::numeric_limits<qsizetype>::max();
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    bool idle = false;
    QObject::connect(&v, &dl::Viewer::intakeIdle, [&idle] { idle = true; });
    clock.start();
    ticker.start();
    v.loadFiles({dl::IncomingFile{"SITEPLAN.PL1", QString(), bytesOf(f.pl1)},
                 dl::IncomingFile{"SITEPLAN.PL2", QString(), bytesOf(f.pl2)}});
    while (!idle) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double shown = clock.nsecsElapsed() / 1e6;
    // The first paints after the opening, until the timer has ticked a few times more.
    const qint64 until = clock.nsecsElapsed() + 100'000'000;
    while (clock.nsecsElapsed() < until) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    ticker.stop();
    return {shown, double(std::max(longest, clock.nsecsElapsed() - lastTick)) / 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t records = 200000;
    int rounds = 3;
    bool atOnce = false;
    for (int i = 1; i < argc; ++i) atOnce = atOnce || std::strcmp(argv[i], "--at-once") == 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0) records = std::stoul(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::stoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto files = dl::sample::makeSitePlan({records, 1});
    std::vector<Opening> runs;
    for (int r = 0; r < rounds; ++r) {
        runs.push_back(openOnce(files, atOnce));
        std::printf("open %d: shown after %.1f ms, longest freeze %.1f ms\n", r + 1, runs.back().shownMs,
                    runs.back().longestGapMs);
    }
    const auto median = [&](double Opening::*field) {
        std::vector<double> v;
        for (const Opening& o : runs) v.push_back(o.*field);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    dl::bench::SummaryLine(atOnce ? "open_at_once" : "open")
        .add("records", double(records))
        .add("shown_ms", median(&Opening::shownMs))
        .add("longest_freeze_ms", median(&Opening::longestGapMs))
        .add("peak_mb", dl::bench::peakMegabytes())
        .print();
    return 0;
}
