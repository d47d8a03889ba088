// Splitting a stage of the model builder over the machine's cores. The work is cut into
// consecutive runs of items; run 0 is done on the calling thread and the others on
// threads of their own, and the caller joins the runs' results in run order, so the
// outcome never depends on how many runs there were.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace dl {

// How the builder may share its work: `workers` threads at most (0: one per core), and
// never fewer than `minItems` items in a run, since starting a thread costs about as much
// as decoding a few thousand records. workers = 1 is the plain one-thread build.
// `progress`, when set, hears the share of the build done (0-100) after each stage, on
// the thread that called the builder.
struct BuildWork {
    unsigned workers = 0;
    std::size_t minItems = 16384;
    std::function<void(int percent)> progress;
};

// The machine's cores (at least 1).
inline unsigned coreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

// The share of the cores one drawing's build gets while `workers` drawings are converted
// at once: the workers already fill the cores, and nested threads would only contend.
inline BuildWork buildShareOf(std::size_t workers) {
    BuildWork share;
    share.workers = std::max(1u, coreCount() / static_cast<unsigned>(std::max<std::size_t>(1, workers)));
    return share;
}

// The number of workers for `items` independent jobs when `asked` were asked for (0: one
// per core): never more than the jobs, never fewer than one.
inline unsigned workersFor(std::size_t items, unsigned asked) {
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(items, asked > 0 ? asked : coreCount())));
}

// Calls `work` on `workers` threads at once, this one among them, and returns when every
// call has returned. The calls share the jobs out among themselves (a shared counter of
// the next job), so that a slow job holds up no other.
template <typename Work>
void onWorkers(unsigned workers, const Work& work) {
    std::vector<std::jthread> helpers;
    for (unsigned w = 1; w < workers; ++w) helpers.emplace_back(std::cref(work));
    work();
}   // the helpers join here

// The number of runs for n items.
inline std::size_t runsFor(std::size_t n, const BuildWork& work) {
    const unsigned cores = work.workers ? work.workers : coreCount();
    const std::size_t byItems = std::max<std::size_t>(1, n / std::max<std::size_t>(1, work.minItems));
    return std::max<std::size_t>(1, std::min<std::size_t>(cores, byItems));
}

// The items [begin, end) of run k out of `runs` over n items.
inline std::size_t runStart(std::size_t n, std::size_t runs, std::size_t k) { return n * k / runs; }

// Calls fn(k, begin, end) for each of `runs` consecutive runs over n items, run 0 on this
// thread; returns when every run has ended. An exception in a run is passed on (the first
// one in run order) after all runs have ended.
template <typename Fn>
void forEachRun(std::size_t n, std::size_t runs, Fn fn) {
    if (runs <= 1) {
        fn(std::size_t{0}, std::size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> failed(runs);
    auto run = [&](std::size_t k) {
        try {
            fn(k, runStart(n, runs, k), runStart(n, runs, k + 1));
        } catch (...) {
            failed[k] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(runs - 1);
    for (std::size_t k = 1; k < runs; ++k) {
        try {
            threads.emplace_back(run, k);
        } catch (const std::system_error&) {
            run(k);   // no thread to be had: this one does the run
        }
    }
    run(0);
    for (std::thread& t : threads) t.join();
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

}  // namespace dl
