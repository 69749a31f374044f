/*
 * Starts at least one worker thread, all of which wait on one condition variable for a job in a
 * shared deque that a single mutex guards. post appends a job and wakes one worker. stop sets the
 * flag, moves the queued jobs out, wakes every worker and joins them, so a job already running
 * finishes and queued ones never run.
 */
#include "QueryPool.h"

#include <algorithm>

namespace server {

QueryPool::QueryPool(std::size_t threads) {
    threads_.reserve(std::max<std::size_t>(threads, 1));
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
}

QueryPool::~QueryPool() { stop(); }

void QueryPool::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // A job posted after stop is silently discarded.
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void QueryPool::stop() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    ready_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    // `dropped` goes here, outside the lock: its jobs may hold connections that close now.
}

void QueryPool::work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Stopping wins over queued jobs.
            if (stopping_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace server
