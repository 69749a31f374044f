// A pool of database connections, one per concurrent query: at most
// `maxConnections` open, each opened when first needed and kept for the next
// query; a query waits while all of them are busy. A connection that can no
// longer be used (a lost link) is dropped when given back, and the next query
// opens a new one.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace server {

template <class Connection>
class ConnectionPool {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;
    using Reusable = std::function<bool(const Connection&)>;

    // Hands a pooled connection to one query and gives it back afterwards.
    class Lease {
    public:
        explicit Lease(ConnectionPool& pool) : pool_(pool), connection_(pool.acquire()) {}
        ~Lease() { pool_.release(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };

    ConnectionPool(std::size_t maxConnections, Opener open, Reusable reusable = {})
        : maxConnections_(std::max<std::size_t>(maxConnections, 1)),
          open_(std::move(open)),
          reusable_(std::move(reusable)) {}
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Connections open now (idle or running a query).
    std::size_t openConnections() {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    std::unique_ptr<Connection> acquire() {
        std::unique_lock lock(mutex_);
        available_.wait(lock, [&] { return !idle_.empty() || opened_ < maxConnections_; });
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        ++opened_;
        lock.unlock();
        try {
            return open_();
        } catch (...) {
            lock.lock();
            --opened_;
            available_.notify_one();
            throw;
        }
    }

    void release(std::unique_ptr<Connection> connection) {
        {
            std::lock_guard lock(mutex_);
            if (reusable_ && !reusable_(*connection)) --opened_;
            else idle_.push_back(std::move(connection));
        }
        available_.notify_one();
    }

    const std::size_t maxConnections_;
    const Opener open_;
    const Reusable reusable_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t opened_ = 0;
};

}  // namespace server
