/*
 * Every pooled connection is opened read-only with size and attach limits, defensive mode and
 * query_only. It also gets an authorizer that admits only reading actions and a progress handler
 * that interrupts a statement once the connection's deadline has passed. run translates the
 * dialect, and runSqlite leases a connection, renews the deadline before each step and passes the
 * typed rows to the sink.
 */
#include "SqliteBackend.h"

#include "DatabaseError.h"
#include "ResultReader.h"
#include "sql/Schema.h"
#include "sql/SqlTranslator.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

namespace server {

namespace {

using Clock = std::chrono::steady_clock;

// SQLite calls the progress handler every this many virtual-machine steps.
constexpr int kProgressSteps = 1000;
// Upper bound for one statement's text; translations of long IN lists need more than SQLite's default.
constexpr int kMaxStatementBytes = 64 << 20;

// Only reading is allowed, whatever statement reaches the connection.
int authorizeReadOnly(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

}  // namespace

struct SqliteBackend::Connection {
    explicit Connection(const std::string& path) : sqlite(path, SqliteConnection::Mode::ReadOnly) {}
    SqliteConnection sqlite;
    // The maximum means no deadline; runSqlite sets it for each step and restores it on exit.
    Clock::time_point deadline = Clock::time_point::max();
};

SqliteBackend::SqliteBackend(std::string path, std::size_t maxConnections)
    : path_(std::move(path)), pool_(maxConnections, [this] { return openConnection(); }) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path_, error))
        throw DatabaseError("the database file " + path_ + " does not exist");
    checkSchema();
}

SqliteBackend::~SqliteBackend() = default;

std::unique_ptr<SqliteBackend::Connection> SqliteBackend::openConnection() const {
    auto connection = std::make_unique<Connection>(path_);
    sqlite3* db = connection->sqlite.handle();
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, kMaxStatementBytes);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // No memory map: a month read through one would stay resident as mapped file
    // pages; reads go through the small page cache instead.
    connection->sqlite.execute("PRAGMA query_only = ON; PRAGMA mmap_size = 0");
    sqlite3_set_authorizer(db, authorizeReadOnly, nullptr);
    // The handler gets the Connection's address, which stays valid while the unique_ptr moves into
    // the pool. A nonzero return interrupts the step, which SqliteStatement turns into
    // QueryTimeout; the check happens only every kProgressSteps steps.
    sqlite3_progress_handler(
        db, kProgressSteps,
        [](void* context) -> int { return Clock::now() > static_cast<Connection*>(context)->deadline ? 1 : 0; },
        connection.get());
    return connection;
}

void SqliteBackend::checkSchema() {
    std::set<std::string> present;
    try {
        // The lease goes back at the end of the try block. Names are lower-cased on both sides, so
        // tables match regardless of case.
        Lease connection(pool_);
        SqliteStatement tables = connection->sqlite.prepare("SELECT lower(name) FROM sqlite_master WHERE type = 'table'");
        while (tables.step())
            present.insert(reinterpret_cast<const char*>(sqlite3_column_text(tables.handle(), 0)));
    } catch (const DatabaseError& error) {
        throw DatabaseError("the file " + path_ + " is not a readable SQLite database: " + error.what());
    }
    for (const sql::TableDef& table : sql::Schema::cloud().tables()) {
        std::string name = table.name;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!present.count(name)) throw DatabaseError("the database " + path_ + " has no table " + table.name);
    }
}

void SqliteBackend::run(std::string_view statement, RowSink& sink, const QueryLimits& limits) {
    const sql::Translation translation = sql::translateSelect(statement, sql::Schema::cloud());
    runSqlite(translation.sqlite, translation.columns, sink, limits);
}

void SqliteBackend::runSqlite(const std::string& sqliteSql, const std::vector<wire::Column>& columns, RowSink& sink,
                              const QueryLimits& limits) {
    Lease connection(pool_);
    // Declared after the lease, so it is destroyed first, and the connection goes back to the pool
    // with no deadline however the method exits.
    struct ClearDeadline {
        Connection& connection;
        ~ClearDeadline() { connection.deadline = Clock::time_point::max(); }
    } clearDeadline{*connection};
    SqliteStatement statement = connection->sqlite.prepare(sqliteSql);
    checkColumnCount(statement, columns);
    wire::Row row;
    bool started = false;
    while (true) {
        // The limit is on time without progress: every row gives the query a new period.
        connection->deadline = Clock::now() + limits.timeLimit;
        const bool more = statement.step();
        // The first row is typed before start(), so a value that does not fit its column, or a
        // timeout on the first step, throws before the reply has begun. An empty result still
        // calls start() once and then returns.
        if (more) readRow(statement, columns, row);
        if (!started) {
            sink.start(columns);
            started = true;
        }
        if (!more) return;
        sink.row(row);
    }
}

}  // namespace server
