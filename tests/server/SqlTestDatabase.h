// An in-memory SQLite database created from the cloud schema, for running
// translated statements in tests.
#pragma once

#include "SqlTranslator.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

namespace sqltest {

using Cell = std::optional<std::string>;  // nullopt for NULL; numbers as decimal text
using Rows = std::vector<std::vector<Cell>>;

struct Result {
    std::vector<wire::Column> columns;
    Rows rows;
};

class SqlTestDatabase {
public:
    SqlTestDatabase();
    ~SqlTestDatabase();
    SqlTestDatabase(const SqlTestDatabase&) = delete;
    SqlTestDatabase& operator=(const SqlTestDatabase&) = delete;

    // Runs SQL of the test itself (fixture rows); fails the test on an error.
    void execute(const std::string& sql);
    // Translates a dialect statement, checks that it is exactly one SQLite
    // statement, runs it and returns the result columns and rows.
    Result select(const std::string& statement);
    // EXPLAIN QUERY PLAN of a translated statement, detail lines joined by "\n".
    std::string queryPlan(const std::string& statement);
    // Rows of an SQLite statement, cells as text.
    Rows rowsOf(const std::string& sqlite);

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace sqltest
