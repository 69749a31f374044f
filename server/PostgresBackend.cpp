#include "PostgresBackend.h"

#include "DatabaseError.h"
#include "PgRowReader.h"
#include "sql/Schema.h"
#include "sql/SqlTranslator.h"

#include <algorithm>

namespace server {

// A connection found lost is dropped when given back; the next query opens a new one.
PostgresBackend::PostgresBackend(std::string uri, std::size_t maxConnections)
    : uri_(std::move(uri)),
      pool_(maxConnections, [this] { return openConnection(); },
            [](const PgConnection& connection) { return !connection.broken(); }) {
    checkSchema();
}

PostgresBackend::~PostgresBackend() = default;

std::unique_ptr<PgConnection> PostgresBackend::openConnection() const {
    auto connection = std::make_unique<PgConnection>(uri_);
    // Every transaction of this session is read-only unless it says otherwise,
    // and the server's never do; the role should allow SELECT only as well.
    connection->execute("SET default_transaction_read_only = on");
    return connection;
}

void PostgresBackend::checkSchema() {
    Lease connection(pool_);
    for (const sql::TableDef& table : sql::Schema::cloud().tables()) {
        const auto found = connection->column("SELECT has_table_privilege(to_regclass('\"" + table.name +
                                              "\"'), 'SELECT') IS TRUE");
        if (found.empty() || found.front() != "t")
            throw DatabaseError("the PostgreSQL database has no table " + table.name +
                                " that this role may read (is the search path right?)");
    }
}

void PostgresBackend::run(std::string_view statement, RowSink& sink, const QueryLimits& limits) {
    const sql::Translation translation = sql::translateSelect(statement, sql::Schema::cloud(), sql::SqlEngine::Postgres);
    runPostgres(translation.postgres, translation.columns, sink, limits);
}

void PostgresBackend::runPostgres(const std::string& sql, const std::vector<wire::Column>& columns, RowSink& sink,
                                  const QueryLimits& limits) {
    Lease connection(pool_);
    try {
        // One round trip opens the transaction, sets its limit and declares the cursor.
        connection->execute("BEGIN READ ONLY; SET LOCAL statement_timeout = " +
                            std::to_string(std::max<long long>(1, limits.timeLimit.count())) +
                            "; DECLARE qzt_rows NO SCROLL CURSOR FOR " + sql);
        const std::string fetch = "FETCH " + std::to_string(kFetchRows) + " FROM qzt_rows";
        wire::Row row;
        bool started = false, more = true;
        while (more) {
            PgRowReader reader(*connection, fetch, columns);
            int fetched = 0;
            while (reader.next(row)) {
                if (!started) {
                    sink.start(columns);
                    started = true;
                }
                sink.row(row);
                ++fetched;
            }
            more = fetched == kFetchRows;
        }
        if (!started) sink.start(columns);
        connection->execute("COMMIT");
    } catch (...) {
        // Leave the connection ready for the next query, unless it is lost.
        if (!connection->broken()) {
            try {
                connection->execute("ROLLBACK");
            } catch (const DatabaseError&) {
                // broken() now says so, and release() drops it
            }
        }
        throw;
    }
}

}  // namespace server
