/*
 * Converts each column of SQLite's current row to a wire value chosen by the defined column kind
 * rather than SQLite's stored type. NULL becomes an empty value for every kind; integer kinds
 * accept integers, whole floats and whole-number texts; floating kinds accept numbers and numeric
 * texts; text columns take texts and blobs and convert bytes that are not UTF-8; blob columns take
 * bytes or text. A value that cannot be read as its kind throws DatabaseError naming the column.
 * checkColumnCount compares the statement's column count with the definitions.
 */
#include "ResultReader.h"

#include "DatabaseError.h"
#include "PercentDecoding.h"
#include "Windows1252.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace server {

namespace {

// A null pointer from SQLite becomes an empty view; the length is read after the text, so it
// matches the text form.
std::string_view textOf(sqlite3_stmt* statement, int index) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index))};
}

std::string_view blobOf(sqlite3_stmt* statement, int index) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, index));
    return {bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, index))};
}

[[noreturn]] void mismatch(const wire::Column& column, std::string_view what) {
    throw DatabaseError("the value of column " + column.name + " is not " + std::string(what));
}

bool isInt32Kind(wire::ColumnKind kind) { return kind == wire::ColumnKind::Int32 || kind == wire::ColumnKind::AutoInc; }

wire::Value integerValue(sqlite3_stmt* statement, int index, const wire::Column& column) {
    std::int64_t value = 0;
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: value = sqlite3_column_int64(statement, index); break;
    case SQLITE_FLOAT: {
        const double real = sqlite3_column_double(statement, index);
        // The bound keeps the cast below the int64 maximum of about 9.22e18; 2.5 fails the
        // whole-number test, 3.0 gives 3.
        if (std::trunc(real) != real || std::fabs(real) > 9.0e18) mismatch(column, "a whole number");
        value = static_cast<std::int64_t>(real);
        break;
    }
    case SQLITE_TEXT: {
        std::string_view text = textOf(statement, index);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Requiring end at the text's end rejects "12abc", which from_chars would read as 12.
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) mismatch(column, "a whole number");
        break;
    }
    default: mismatch(column, "a whole number");
    }
    // The 32-bit range is checked after conversion, so 3000000000 passes an Int64 column but not
    // an Int32 or AutoInc one.
    if (isInt32Kind(column.kind) &&
        (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()))
        mismatch(column, "a 32-bit integer");
    return value;
}

wire::Value floatingValue(sqlite3_stmt* statement, int index, const wire::Column& column) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
        std::string_view text = textOf(statement, index);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) mismatch(column, "a number");
        return value;
    }
    default: mismatch(column, "a number");
    }
}

wire::Value textValue(sqlite3_stmt* statement, int index, const wire::Column& column) {
    // A blob in a text column is taken as its raw bytes, not through SQLite's text conversion.
    std::string_view text = sqlite3_column_type(statement, index) == SQLITE_BLOB ? blobOf(statement, index)
                                                                                  : textOf(statement, index);
    if (column.flags & wire::FixedWidth)
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Bytes that are not well-formed UTF-8 are read as Windows-1252 and converted; valid UTF-8
    // passes unchanged.
    if (!isWellFormedUtf8(text)) return windows1252ToUtf8(text);
    return std::string(text);
}

wire::Value blobValue(sqlite3_stmt* statement, int index) {
    // Anything but a blob, a number included, is taken in SQLite's text form.
    if (sqlite3_column_type(statement, index) == SQLITE_BLOB) return std::string(blobOf(statement, index));
    return std::string(textOf(statement, index));
}

wire::Value readValue(sqlite3_stmt* statement, int index, const wire::Column& column) {
    // NULL is tested before the kind, so it is accepted for every kind.
    if (sqlite3_column_type(statement, index) == SQLITE_NULL) return std::monostate{};
    switch (column.kind) {
    case wire::ColumnKind::Int32:
    case wire::ColumnKind::Int64:
    case wire::ColumnKind::AutoInc: return integerValue(statement, index, column);
    case wire::ColumnKind::Single:
    case wire::ColumnKind::Double: return floatingValue(statement, index, column);
    case wire::ColumnKind::Text: return textValue(statement, index, column);
    case wire::ColumnKind::Blob: return blobValue(statement, index);
    }
    // Reached only for a kind value outside the listed cases.
    throw DatabaseError("column " + column.name + " has an unknown kind");
}

}  // namespace

void checkColumnCount(SqliteStatement& statement, const std::vector<wire::Column>& columns) {
    const int count = sqlite3_column_count(statement.handle());
    if (count != static_cast<int>(columns.size()))
        throw DatabaseError("the translated statement yields " + std::to_string(count) + " columns where " +
                            std::to_string(columns.size()) + " were defined");
}

void readRow(SqliteStatement& statement, const std::vector<wire::Column>& columns, wire::Row& row) {
    sqlite3_stmt* handle = statement.handle();
    // Resizing to the column count lets a reused row be overwritten in place.
    row.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) row[i] = readValue(handle, static_cast<int>(i), columns[i]);
}

}  // namespace server
