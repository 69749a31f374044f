// The cloud schema the server holds: tables and their columns in order,
// with the kinds and widths the data sets carry to the client.
#pragma once

#include "DataSet.h"

#include <string>
#include <string_view>
#include <vector>

namespace sql {

// Identifiers of the dialect match without regard to ASCII letter case.
bool sameIdentifier(std::string_view a, std::string_view b);

struct IndexDef {
    std::string name;
    std::vector<std::string> columns;  // in key order
};

struct TableDef {
    std::string name;                  // as written in the schema, e.g. "QZT_SADu"
    std::vector<wire::Column> columns;  // in schema order
    std::vector<IndexDef> indexes = {};

    // Column by name, compared without regard to ASCII letter case.
    const wire::Column* findColumn(std::string_view columnName) const;
    // PostgreSQL: the column that keeps the order rows were stored in, as
    // SQLite's rowid does: the auto-increment column, or else a column that
    // only the PostgreSQL tables have (kRowOrderColumn), filled by the
    // database and never part of a result.
    std::string rowOrderColumn() const;
};

inline constexpr const char* kRowOrderColumn = "QZT_ROW";

class Schema {
public:
    explicit Schema(std::vector<TableDef> tables);

    // QZT_SAD, QZT_SADu, QZT_SADp and M00 with their column kinds and widths.
    static const Schema& cloud();

    // Table by name, compared without regard to ASCII letter case.
    const TableDef* findTable(std::string_view tableName) const;
    const std::vector<TableDef>& tables() const { return tables_; }

    // CREATE TABLE and CREATE INDEX statements for SQLite, in order.
    // Text columns use the RTRIM collation (trailing blanks never decide a
    // comparison); an AutoInc column becomes the table's INTEGER PRIMARY KEY.
    std::vector<std::string> sqliteDdl() const;

    // The same for PostgreSQL, created in the first schema of the search path.
    // Fixed-width texts are char(n), variable ones varchar(n), both with the
    // "C" collation (byte order; char(n) compares without trailing blanks);
    // numbers of the single and double kinds are double precision, as SQLite
    // keeps them; blobs bytea. Every table gets a row-order column
    // (rowOrderColumn) and every index ends with it; a variable-width text is
    // indexed as rtrim(column, ' '), the form the translation compares.
    std::vector<std::string> postgresDdl() const;

private:
    std::vector<TableDef> tables_;
};

}  // namespace sql
