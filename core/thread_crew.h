// A standing crew of worker threads, beside core/parallel.h's runs that start and join
// their threads each time: for jobs repeated many times a second (painting the stage),
// where starting threads would cost more than the work.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/parallel.h"

namespace dl {

// Worker threads that run the parts of one job beside the thread that asks (the painter
// paints the bands of an image on them). They stay for the rest of the program, so that
// each keeps what it caches (a painter's fonts and glyphs) from one job to the next; they
// are never joined, only left waiting when the program ends.
class ThreadCrew {
public:
    static ThreadCrew& get() {
        static ThreadCrew* crew = new ThreadCrew;   // never destroyed: the threads outlive main
        return *crew;
    }

    // Threads that can paint at once, the caller's included.
    int size() const { return int(workers_.size()) + 1; }

    // Runs job(0) ... job(n - 1) on the caller and the workers and returns when all are
    // done; false, with nothing run, while another thread's job is running. The first
    // part that throws is thrown again to the caller once all are done.
    bool run(int n, const std::function<void(int)>& job) {
        std::unique_lock<std::mutex> one(busy_, std::try_to_lock);
        if (!one.owns_lock()) return false;
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &job;
            parts_ = n;
            next_ = 0;
            left_ = n;
            ++round_;
        }
        wake_.notify_all();
        work();
        std::unique_lock<std::mutex> lock(m_);
        done_.wait(lock, [&] { return left_ == 0; });
        job_ = nullptr;
        if (const std::exception_ptr failed = std::exchange(failed_, nullptr)) std::rethrow_exception(failed);
        return true;
    }

private:
    ThreadCrew() {
        const int cores = int(coreCount());
        for (int i = 1; i < std::clamp(cores, 1, kMaxThreads); ++i) workers_.emplace_back([this] { serve(); });
    }

    static constexpr int kMaxThreads = 4;

    // Takes parts until none is left.
    void work() {
        for (;;) {
            int part;
            const std::function<void(int)>* job;
            {
                std::lock_guard<std::mutex> lock(m_);
                if (!job_ || next_ >= parts_) return;
                part = next_++;
                job = job_;
            }
            std::exception_ptr failed;
            try {
                (*job)(part);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(m_);
            if (failed && !failed_) failed_ = failed;
            if (--left_ == 0) done_.notify_all();
        }
    }

    void serve() {
        long seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return round_ != seen; });
                seen = round_;
            }
            work();
        }
    }

    std::vector<std::thread> workers_;
    std::mutex busy_;                 // one caller at a time
    std::mutex m_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* job_ = nullptr;
    std::exception_ptr failed_;       // the first part that threw, thrown again to the caller
    int parts_ = 0, next_ = 0, left_ = 0;
    long round_ = 0;
};

}  // namespace dl
