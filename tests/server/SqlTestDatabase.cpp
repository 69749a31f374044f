/*
 * Opens a private in-memory SQLite database, creates the cloud schema in it from its SQLite DDL,
 * and runs dialect statements on it the way the server would. `select` and `queryPlan` first pass
 * the statement through `translateSelect`, so an `SqlError` reaches the caller unchanged. Both
 * then go through `rowsOf`, which prepares, steps and finalizes exactly one statement and turns
 * each cell into optional text. Problems are reported as non-fatal gtest failures, and the rows
 * read so far are still returned. `execute` uses `ASSERT_EQ`, which ends only `execute` itself, so
 * the calling test keeps running after a failed fixture statement.
 */
#include "SqlTestDatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace sqltest {

namespace {

// NULL becomes nullopt and integers become their decimal text. Every other storage class,
// including REAL, is read as raw bytes, so text and blobs keep embedded NUL bytes.
Cell cellOf(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    default: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        // A zero-length value can give a null pointer, so an empty source stands in for it; the
        // length still comes from `sqlite3_column_bytes`.
        return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    }
}

}  // namespace

SqlTestDatabase::SqlTestDatabase() {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("cannot open SQLite");
    for (const std::string& ddl : sql::Schema::cloud().sqliteDdl()) execute(ddl);
}

SqlTestDatabase::~SqlTestDatabase() { sqlite3_close(db_); }

void SqlTestDatabase::execute(const std::string& sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before `sqlite3_free` releases SQLite's buffer.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
}

Rows SqlTestDatabase::rowsOf(const std::string& sqlite) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    Rows rows;
    // Passing the byte length lets a statement containing NUL bytes be prepared whole, and `tail`
    // is left pointing just after the first statement.
    const int rc = sqlite3_prepare_v2(db_, sqlite.c_str(), int(sqlite.size()), &statement, &tail);
    if (rc != SQLITE_OK) {
        ADD_FAILURE() << "cannot prepare: " << sqlite3_errmsg(db_) << "\n" << sqlite;
        return rows;
    }
    // Anything left after the first statement, even a blank, fails the check, so a translation
    // must yield exactly one SQLite statement with nothing after it.
    EXPECT_EQ(std::strlen(tail), 0u) << "more than one statement: " << sqlite;
    const int columns = sqlite3_column_count(statement);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<Cell> row;
        for (int i = 0; i < columns; ++i) row.push_back(cellOf(statement, i));
        rows.push_back(std::move(row));
    }
    // The loop stops on the first result that is not a row, so a step error shows here instead of
    // ending the loop silently.
    EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    return rows;
}

Result SqlTestDatabase::select(const std::string& statement) {
    const sql::Translation translation = sql::translateSelect(statement, sql::Schema::cloud());
    Result result{translation.columns, rowsOf(translation.sqlite)};
    // Each row must be as wide as the column list reported by the translation.
    for (const auto& row : result.rows) EXPECT_EQ(row.size(), result.columns.size()) << statement;
    return result;
}

std::string SqlTestDatabase::queryPlan(const std::string& statement) {
    const sql::Translation translation = sql::translateSelect(statement, sql::Schema::cloud());
    std::string plan;
    for (const auto& row : rowsOf("EXPLAIN QUERY PLAN " + translation.sqlite))
        plan += (plan.empty() ? "" : "\n") + row.back().value_or("");
    return plan;
}

}  // namespace sqltest
