// The cloud database on SQLite: statements of the dialect translated to
// SQLite's SQL, run on a small pool of read-only connections (one per
// concurrent query), rows stepped straight into the sink.
#pragma once

#include "ConnectionPool.h"
#include "DataSet.h"
#include "QueryBackend.h"
#include "SqliteConnection.h"

#include <memory>
#include <string>
#include <vector>

namespace server {

class SqliteBackend : public QueryBackend {
public:
    // Checks that the file exists and holds the cloud schema's tables; throws
    // DatabaseError with a message for the operator otherwise.
    SqliteBackend(std::string path, std::size_t maxConnections);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    void run(std::string_view statement, RowSink& sink, const QueryLimits& limits) override;

    // Runs one SELECT already in SQLite's SQL and types its rows by `columns`
    // (ResultReader). Throws QueryTimeout or DatabaseError.
    void runSqlite(const std::string& sqliteSql, const std::vector<wire::Column>& columns, RowSink& sink,
                   const QueryLimits& limits);

    const std::string& path() const { return path_; }

private:
    struct Connection;
    using Lease = ConnectionPool<Connection>::Lease;

    std::unique_ptr<Connection> openConnection() const;
    void checkSchema();

    const std::string path_;
    ConnectionPool<Connection> pool_;
};

}  // namespace server
