// Translates one SELECT statement of the client's SQL dialect into the SQL of
// SQLite or PostgreSQL, together with the definitions of the columns it yields.
#pragma once

#include "DataSet.h"
#include "Schema.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sql {

// A statement that is not one SELECT of the supported dialect, or that names an
// unknown table or column. The message says what and where.
class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database engine a translation is written for.
enum class SqlEngine { Sqlite, Postgres };

struct Translation {
    std::string sqlite;                 // the statement to run on SQLite (SqlEngine::Sqlite only)
    std::string postgres;               // the statement to run on PostgreSQL (SqlEngine::Postgres only)
    std::vector<wire::Column> columns;  // result columns in order: names, kinds, widths, flags

    // The statement for the engine it was translated for.
    const std::string& statement() const { return postgres.empty() ? sqlite : postgres; }
};

// Longest statement accepted.
inline constexpr std::size_t kMaxStatementBytes = std::size_t{1} << 20;  // 1 MiB

// Translates one SELECT of the dialect (docs/sql-dialect.md); at most one ";"
// may end it. Throws SqlError for anything else. Both engines give the same
// rows, values and order for the same stored data.
Translation translateSelect(std::string_view statement, const Schema& schema, SqlEngine engine = SqlEngine::Sqlite);

}  // namespace sql
