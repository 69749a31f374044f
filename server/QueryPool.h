// A fixed number of threads that run queries, apart from the threads that do
// the network I/O: a slow query occupies one of them and never the I/O.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class QueryPool {
public:
    explicit QueryPool(std::size_t threads);
    ~QueryPool();  // stop()
    QueryPool(const QueryPool&) = delete;
    QueryPool& operator=(const QueryPool&) = delete;

    // Queues a job; jobs start in order as threads become free. A job must not throw.
    void post(std::function<void()> job);
    // Lets the running jobs end, drops the queued ones and joins the threads.
    void stop();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
