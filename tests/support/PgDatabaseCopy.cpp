/*
 * Copies the cloud schema's tables from an SQLite file into PostgreSQL. It creates the tables from
 * the PostgreSQL DDL and inserts rows one by one through a prepared INSERT per table, all inside a
 * single transaction, so the data is committed only if every table copies. Values go as text
 * parameters for PostgreSQL to convert, except in binary columns, which are sent as raw bytes.
 * Stored text that is not valid UTF-8 is treated as Windows-1252 and converted first. After COMMIT
 * the main tables are vacuumed and analysed, which PostgreSQL does not allow inside a transaction
 * block.
 */
#include "PgDatabaseCopy.h"

#include "PgConnection.h"
#include "SqliteConnection.h"
#include "Utf8.h"
#include "Windows1252.h"
#include "sql/Schema.h"

#include <sqlite3.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace testsupport {

namespace {

// A zero-length value can give a null pointer, so an empty source stands in for it; the length
// still comes from `sqlite3_column_bytes`, so NUL bytes are kept.
std::string bytesOf(sqlite3_stmt* statement, int column) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// One stored value as a parameter: text for PostgreSQL to convert, or bytes for bytea.
std::string parameterText(sqlite3_stmt* statement, int column, const wire::Column& target) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
        char buffer[32];
        // `to_chars` writes the shortest text that reads back as the same double, and 32 bytes is
        // enough room for it.
        return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, sqlite3_column_double(statement, column)).ptr);
    }
    default: {
        std::string bytes = bytesOf(statement, column);
        // Only columns whose kind is not Blob are converted, so binary data reaches bytea byte for
        // byte.
        if (target.kind != wire::ColumnKind::Blob && !wire::isValidUtf8(bytes)) bytes = server::windows1252ToUtf8(bytes);
        return bytes;
    }
    }
}

// Builds the quoted column list and the matching placeholders from the schema definition: for
// three columns the placeholders are "$1, $2, $3". Rows are read in rowid order.
void copyTable(server::SqliteConnection& from, server::PgConnection& to, const sql::TableDef& table) {
    std::string names, placeholders;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        names += (i ? ", \"" : "\"") + table.columns[i].name + "\"";
        placeholders += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    server::SqliteStatement select = from.prepare("SELECT " + names + " FROM \"" + table.name + "\" ORDER BY rowid");
    const std::string insert = "INSERT INTO \"" + table.name + "\" (" + names + ") VALUES (" + placeholders + ")";
    // The statement is prepared once under the name "copy_" plus the table name and reused for
    // every row.
    to.prepare("copy_" + table.name, insert);
    std::vector<bool> binary;
    // The flag is true for binary columns only, so those parameters are sent in binary format and
    // all others as text.
    for (const wire::Column& column : table.columns) binary.push_back(column.kind == wire::ColumnKind::Blob);
    while (select.step()) {
        // `texts` owns the strings that `parameters` views. It is sized before the loop so that no
        // reallocation moves them while the views exist.
        std::vector<std::string> texts(table.columns.size());
        std::vector<std::optional<std::string_view>> parameters;
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            const int column = static_cast<int>(i);
            // A NULL cell becomes a missing parameter and leaves its `texts` entry empty.
            if (sqlite3_column_type(select.handle(), column) == SQLITE_NULL) {
                parameters.push_back(std::nullopt);
                continue;
            }
            texts[i] = parameterText(select.handle(), column, table.columns[i]);
            parameters.push_back(texts[i]);
        }
        to.executePrepared("copy_" + table.name, parameters, binary);
    }
}

}  // namespace

void copySqliteToPostgres(const std::string& sqlitePath, const std::string& postgresUri) {
    server::SqliteConnection from(sqlitePath, server::SqliteConnection::Mode::ReadOnly);
    server::PgConnection to(postgresUri);
    to.execute("BEGIN");
    for (const std::string& ddl : sql::Schema::cloud().postgresDdl()) to.execute(ddl);
    for (const sql::TableDef& table : sql::Schema::cloud().tables()) copyTable(from, to, table);
    to.execute("COMMIT");
    // This runs after COMMIT, because VACUUM cannot run inside a transaction block; ANALYZE
    // refreshes the planner statistics for the four named tables.
    to.execute("VACUUM (ANALYZE) \"QZT_SAD\", \"QZT_SADu\", \"QZT_SADp\", \"M00\"");
}

}  // namespace testsupport
