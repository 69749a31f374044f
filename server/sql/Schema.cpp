/*
 * Describes the cloud tables once and turns them into SQLite DDL. The helpers fixedText, text and
 * of build each wire::Column from a name, a kind, a width and flags; FixedWidth marks the
 * blank-padded texts. cloud() builds the one Schema as a function-local static on its first call,
 * and lookups of tables and columns go through sameIdentifier, one linear scan per lookup.
 */
#include "Schema.h"

#include <cstddef>

namespace sql {

namespace {

wire::Column fixedText(std::string name, std::uint32_t width) {
    return {std::move(name), wire::ColumnKind::Text, width, wire::FixedWidth};
}

wire::Column text(std::string name, std::uint32_t width) {
    return {std::move(name), wire::ColumnKind::Text, width, 0};
}

wire::Column of(std::string name, wire::ColumnKind kind) {
    return {std::move(name), kind, 0, 0};
}

// SQLite column declaration for one column. Every text column compares with
// the RTRIM collation, so trailing blanks never decide an equality, a grouping
// or an index lookup, as with blank-padded text in the cloud database.
std::string columnDeclaration(const wire::Column& column) {
    std::string declaration = "\"" + column.name + "\" ";
    switch (column.kind) {
    // SQLite treats an INTEGER PRIMARY KEY column as the rowid, so this column also keeps the
    // order in which rows were inserted; AUTOINCREMENT keeps a deleted key from being used again.
    case wire::ColumnKind::AutoInc: return declaration + "INTEGER PRIMARY KEY AUTOINCREMENT";
    case wire::ColumnKind::Int32:
    case wire::ColumnKind::Int64: return declaration + "INTEGER";
    case wire::ColumnKind::Single:
    case wire::ColumnKind::Double: return declaration + "REAL";
    case wire::ColumnKind::Text: return declaration + "TEXT COLLATE RTRIM";
    case wire::ColumnKind::Blob: return declaration + "BLOB";
    }
    return declaration;
}

}  // namespace

bool sameIdentifier(std::string_view a, std::string_view b) {
    // Folding changes no length, so differing sizes can never match.
    if (a.size() != b.size()) return false;
    // Only A to Z are folded; the bytes of a UTF-8 letter are compared as they are, so "É" and "é"
    // differ.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

const wire::Column* TableDef::findColumn(std::string_view columnName) const {
    for (const wire::Column& column : columns)
        if (sameIdentifier(column.name, columnName)) return &column;
    return nullptr;
}

Schema::Schema(std::vector<TableDef> tables) : tables_(std::move(tables)) {}

const Schema& Schema::cloud() {
    using K = wire::ColumnKind;
    // C++ initializes a function-local static exactly once, even when several threads make the
    // first call together.
    static const Schema schema({
        {"QZT_SAD",
         {of("LANC", K::AutoInc), fixedText("AD_CNPJ", 14), fixedText("AD_DATA", 10), of("AD_VALOR", K::Single),
          fixedText("AD_NUMERO", 50), of("AD_XML", K::Blob), fixedText("AD_BAIXADO", 1), of("AD_ID", K::Int32),
          fixedText("AD_NUMEROCFE", 10), fixedText("AD_SERIE", 3), fixedText("AD_TIPO", 1),
          fixedText("AD_EMISSAO", 10)},
         // Documents and counts of one company and month.
         {{"IX_QZT_SAD_CNPJ_DATA", {"AD_CNPJ", "AD_DATA"}}}},
        {"QZT_SADu", {text("AU_EMAIL", 100), fixedText("AU_CNPJ", 14)}, {{"IX_QZT_SADu_EMAIL", {"AU_EMAIL"}}}},
        {"QZT_SADp",
         {text("AP_PARAMETRO", 30), of("AP_CONTEUDO_INT", K::Int32), text("AP_CONTEUDO_STR", 255),
          text("AP_DESCR", 100)},
         {{"IX_QZT_SADp_PARAMETRO", {"AP_PARAMETRO"}}}},
        {"M00", {text("M00_FANT", 60), fixedText("M00_CNPJ", 14)}, {{"IX_M00_CNPJ", {"M00_CNPJ"}}}},
    });
    return schema;
}

const TableDef* Schema::findTable(std::string_view tableName) const {
    for (const TableDef& table : tables_)
        if (sameIdentifier(table.name, tableName)) return &table;
    return nullptr;
}

std::vector<std::string> Schema::sqliteDdl() const {
    std::vector<std::string> statements;
    for (const TableDef& table : tables_) {
        std::string create = "CREATE TABLE IF NOT EXISTS \"" + table.name + "\" (";
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            create += (i ? ", " : "") + columnDeclaration(table.columns[i]);
        statements.push_back(create + ")");
    }
    // Indexes are written after all the tables, so each CREATE INDEX finds its table already
    // created.
    for (const TableDef& table : tables_) {
        for (const IndexDef& index : table.indexes) {
            std::string create = "CREATE INDEX IF NOT EXISTS \"" + index.name + "\" ON \"" + table.name + "\" (";
            for (std::size_t i = 0; i < index.columns.size(); ++i)
                create += (i ? ", \"" : "\"") + index.columns[i] + "\"";
            statements.push_back(create + ")");
        }
    }
    return statements;
}

}  // namespace sql
