// The cloud database opened for queries only: a small pool of read-only SQLite
// connections, one per concurrent query, each bounded in time and result size.
#pragma once

#include "DataSet.h"
#include "QueryLimits.h"
#include "SqliteConnection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace server {

class ReadOnlyDatabase {
public:
    // Checks that the file exists and holds the cloud schema's tables; throws
    // DatabaseError with a message for the operator otherwise.
    ReadOnlyDatabase(std::string path, std::size_t maxConnections);
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase&) = delete;
    ReadOnlyDatabase& operator=(const ReadOnlyDatabase&) = delete;

    // Runs one SELECT (SQLite SQL) and reads its rows typed by `columns`.
    // Throws QueryTimeout, ReplyTooLarge or DatabaseError.
    wire::DataSet query(const std::string& sqliteSql, const std::vector<wire::Column>& columns,
                        const QueryLimits& limits);

    const std::string& path() const { return path_; }

private:
    struct Connection;
    class Lease;

    std::unique_ptr<Connection> openConnection() const;
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);
    void checkSchema();

    const std::string path_;
    const std::size_t maxConnections_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Connection>> idle_;
    std::size_t open_ = 0;
};

}  // namespace server
