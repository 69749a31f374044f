#include "DeflatePool.h"

#include "DataSet.h"

#include <algorithm>

namespace wire {

namespace {

std::exception_ptr stoppedError() {
    return std::make_exception_ptr(WireError("zlib: the compression threads were stopped"));
}

}  // namespace

DeflatePool::DeflatePool(std::size_t threads) : size_(std::max<std::size_t>(threads, 1)) {}

DeflatePool::~DeflatePool() { stop(); }

void DeflatePool::post(std::shared_ptr<Job> job) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // Threads start with the first job; a thread that cannot start
            // leaves the job unqueued and the error to the caller.
            while (threads_.size() < size_) threads_.emplace_back([this] { work(); });
            jobs_.push_back(std::move(job));
        }
    }
    if (job) {
        job->fail(stoppedError());
        return;
    }
    ready_.notify_one();
}

void DeflatePool::stop() {
    std::deque<std::shared_ptr<Job>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (const auto& job : dropped) job->fail(stoppedError());
    for (auto& thread : threads) thread.join();
}

void DeflatePool::work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job->run();
        } catch (...) {
            job->fail(std::current_exception());
        }
    }
}

}  // namespace wire
