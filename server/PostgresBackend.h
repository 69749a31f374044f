// The cloud database on PostgreSQL: statements of the dialect translated to
// PostgreSQL's SQL, run on a pool of connections (one per concurrent query,
// opened when first needed), each query in a read-only transaction, its rows
// fetched through a cursor in small batches and handed to the sink as they
// come. Several server processes can share one database (docs/deployment.md).
#pragma once

#include "ConnectionPool.h"
#include "DataSet.h"
#include "PgConnection.h"
#include "QueryBackend.h"

#include <memory>
#include <string>
#include <vector>

namespace server {

class PostgresBackend : public QueryBackend {
public:
    // Rows one FETCH asks for: few enough that a batch of documents stays small
    // in memory, enough that round trips do not dominate.
    static constexpr int kFetchRows = 64;

    // `uri` is a libpq connection URI. Connects once and checks that the cloud
    // tables are there; throws DatabaseError with a message for the operator otherwise.
    PostgresBackend(std::string uri, std::size_t maxConnections);
    ~PostgresBackend() override;
    PostgresBackend(const PostgresBackend&) = delete;
    PostgresBackend& operator=(const PostgresBackend&) = delete;

    // The time limit is PostgreSQL's statement_timeout on every FETCH: a batch
    // of rows that takes longer stops the query; time the sink spends waiting
    // for a slow client falls between FETCHes and does not count. A connection
    // found lost fails the query that met it with DatabaseError and is opened
    // anew for the next one.
    void run(std::string_view statement, RowSink& sink, const QueryLimits& limits) override;

    // Runs one SELECT already in PostgreSQL's SQL, typing its rows by `columns`.
    void runPostgres(const std::string& sql, const std::vector<wire::Column>& columns, RowSink& sink,
                     const QueryLimits& limits);

    // Connections open now (idle or running a query).
    std::size_t openConnections() { return pool_.openConnections(); }

private:
    using Lease = ConnectionPool<PgConnection>::Lease;

    std::unique_ptr<PgConnection> openConnection() const;
    void checkSchema();

    const std::string uri_;
    ConnectionPool<PgConnection> pool_;
};

}  // namespace server
