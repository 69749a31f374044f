// A fixed number of threads that compress the pieces of zlib streams for any
// number of writers at once, so that the compression of all replies together
// never takes more cores than it is given. The threads start on the first job:
// a process that only writes small payloads never starts them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wire {

class DeflatePool {
public:
    class Job {
    public:
        virtual ~Job() = default;
        // Runs on a pool thread; what it throws is handed to fail().
        virtual void run() = 0;
        // The job will not run (or did not end well): `error` says why.
        virtual void fail(std::exception_ptr error) noexcept = 0;
    };

    // `threads` is at least 1.
    explicit DeflatePool(std::size_t threads);
    virtual ~DeflatePool();  // stop()
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    // Queues a job; jobs start in order as threads become free. After stop()
    // the job fails at once. Virtual so that a test can stand in for a worker.
    virtual void post(std::shared_ptr<Job> job);
    // Lets the running jobs end, fails the queued ones and joins the threads.
    void stop();

    std::size_t threads() const { return size_; }

private:
    void work();

    const std::size_t size_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace wire
