/*
 * Reads a PostgreSQL query's rows one at a time and turns each binary-format value into the
 * wire::Value that its declared column kind asks for. The constructor sends the query
 * asynchronously, asking for binary results and single-row mode. next takes one result per call
 * and converts it through rawValue and readValue. At the end of the rows, or on a failure, next
 * drains the remaining results so the connection can run another statement. Destroying an
 * unfinished reader first asks the server to cancel the query. readAll gathers every row into a
 * DataSet.
 */
#include "PgRowReader.h"

#include "DatabaseError.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace server {

namespace {

// Type ids of the built-in types the translations yield (pg_type.oid).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
};

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// What one binary value of a result is, before the column kind is applied.
using Raw = std::variant<std::monostate, std::int64_t, double, std::string_view>;

// Binary values arrive in network byte order, most significant byte first. The bytes 01 02 give
// 0x0102 = 258.
std::uint64_t bigEndian(const char* bytes, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

[[noreturn]] void mismatch(const wire::Column& column, std::string_view what) {
    throw DatabaseError("the value of column " + column.name + " is not " + std::string(what));
}

Raw rawValue(PGresult* result, int index, const wire::Column& column) {
    if (PQgetisnull(result, 0, index)) return std::monostate{};
    const char* bytes = PQgetvalue(result, 0, index);
    const int length = PQgetlength(result, 0, index);
    switch (PQftype(result, index)) {
    // Narrowing to the signed width before widening keeps the sign: the int2 bytes FF FE read
    // 0xFFFE, which becomes -2.
    case kInt2: return static_cast<std::int64_t>(static_cast<std::int16_t>(bigEndian(bytes, 2)));
    case kInt4: return static_cast<std::int64_t>(static_cast<std::int32_t>(bigEndian(bytes, 4)));
    case kInt8: return static_cast<std::int64_t>(bigEndian(bytes, 8));
    case kBool: return static_cast<std::int64_t>(bytes[0] != 0);
    // The integer bits are copied into the float with memcpy, which reinterprets the IEEE bit
    // pattern without converting it.
    case kFloat4: {
        const auto bits = static_cast<std::uint32_t>(bigEndian(bytes, 4));
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<double>(value);
    }
    case kFloat8: {
        const std::uint64_t bits = bigEndian(bytes, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case kText:
    case kVarchar:
    case kBpchar:
    case kUnknown:
    // In binary format these text types and bytea all arrive as raw bytes. The view points into
    // the PGresult, so it is valid only while that result lives.
    case kBytea: return std::string_view(bytes, static_cast<std::size_t>(length));
    // mismatch never returns, so this switch needs no return after it.
    default: mismatch(column, "of a type the server reads (type id " + std::to_string(PQftype(result, index)) + ")");
    }
}

std::string_view withoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A number in the text form SQLite gives it.
std::string numberText(const Raw& raw) {
    if (const auto* integer = std::get_if<std::int64_t>(&raw)) return std::to_string(*integer);
    char buffer[64];
    // 15 significant digits. When the output has no point, exponent or letter, ".0" is appended:
    // 2.0 prints "2" and becomes "2.0", while "1e+20", "nan" and "inf" stay as they are.
    std::snprintf(buffer, sizeof buffer, "%.15g", std::get<double>(raw));
    std::string text = buffer;
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

bool isInt32Kind(wire::ColumnKind kind) { return kind == wire::ColumnKind::Int32 || kind == wire::ColumnKind::AutoInc; }

wire::Value integerValue(const Raw& raw, const wire::Column& column) {
    std::int64_t value = 0;
    if (const auto* integer = std::get_if<std::int64_t>(&raw)) {
        value = *integer;
    } else if (const auto* real = std::get_if<double>(&raw)) {
        // A double must be whole and within ±9e18, inside the int64 range of about ±9.22e18, so
        // the cast below cannot overflow. 3.5 is rejected.
        if (std::trunc(*real) != *real || std::fabs(*real) > 9.0e18) mismatch(column, "a whole number");
        value = static_cast<std::int64_t>(*real);
    } else {
        const std::string_view text = withoutTrailingBlanks(std::get<std::string_view>(raw));
        // Trailing blanks are stripped because bpchar pads with them, so "42  " reads 42. The
        // whole rest must parse: "4x" fails, and so do a leading blank and a leading "+".
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) mismatch(column, "a whole number");
    }
    // Int32 and AutoInc columns also need a 32-bit value: 3000000000 is rejected here even though
    // it parsed.
    if (isInt32Kind(column.kind) &&
        (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()))
        mismatch(column, "a 32-bit integer");
    return value;
}

wire::Value floatingValue(const Raw& raw, const wire::Column& column) {
    if (const auto* integer = std::get_if<std::int64_t>(&raw)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&raw)) return *real;
    const std::string_view text = withoutTrailingBlanks(std::get<std::string_view>(raw));
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) mismatch(column, "a number");
    return value;
}

wire::Value textValue(const Raw& raw, const wire::Column& column) {
    const auto* text = std::get_if<std::string_view>(&raw);
    // A number bound for a text column becomes text through numberText. Text for a FixedWidth
    // column loses its trailing blanks.
    if (!text) return numberText(raw);
    return std::string((column.flags & wire::FixedWidth) ? withoutTrailingBlanks(*text) : *text);
}

wire::Value readValue(PGresult* result, int index, const wire::Column& column) {
    const Raw raw = rawValue(result, index, column);
    // NULL stays NULL whatever the column kind.
    if (std::holds_alternative<std::monostate>(raw)) return std::monostate{};
    switch (column.kind) {
    case wire::ColumnKind::Int32:
    case wire::ColumnKind::Int64:
    case wire::ColumnKind::AutoInc: return integerValue(raw, column);
    case wire::ColumnKind::Single:
    case wire::ColumnKind::Double: return floatingValue(raw, column);
    case wire::ColumnKind::Text: return textValue(raw, column);
    case wire::ColumnKind::Blob: {
        const auto* bytes = std::get_if<std::string_view>(&raw);
        return bytes ? std::string(*bytes) : numberText(raw);
    }
    }
    // Reached only for a kind value outside those the switch lists.
    throw DatabaseError("column " + column.name + " has an unknown kind");
}

}  // namespace

PgRowReader::PgRowReader(PgConnection& connection, const std::string& sql, const std::vector<wire::Column>& columns)
    : connection_(connection), columns_(columns) {
    PGconn* conn = connection.handle();
    // resultFormat 1 asks for binary results. When the send itself fails there is no result, so
    // fail reports the connection's message.
    if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, /*resultFormat=*/1))
        connection.fail(nullptr, "the query");
    // libpq accepts single-row mode only right after the query is sent and before the first
    // PQgetResult.
    PQsetSingleRowMode(conn);
}

PgRowReader::~PgRowReader() {
    // A finished reader has nothing left to drain, and a lost connection cannot be cancelled or
    // drained.
    if (done_ || connection_.broken()) return;
    // Stop the server's work on the rest of the result, then drop what arrived.
    if (PGcancel* cancel = PQgetCancel(connection_.handle())) {
        char error[256];
        // A failed cancel leaves its reason in the local buffer and is not reported; draining then
        // proceeds either way.
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
    finish();
}

bool PgRowReader::next(wire::Row& row) {
    if (done_) return false;
    ResultPtr result(PQgetResult(connection_.handle()), &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // In single-row mode each row comes as its own PGRES_SINGLE_TUPLE result, and a final
    // PGRES_TUPLES_OK with no rows marks the end. The shape is also checked on that end result, so
    // a query that yields zero rows with the wrong column count still fails.
    if (status == PGRES_SINGLE_TUPLE) {
        checkShape(result.get());
        row.clear();
        row.reserve(columns_.size());
        for (std::size_t i = 0; i < columns_.size(); ++i)
            row.push_back(readValue(result.get(), static_cast<int>(i), columns_[i]));
        return true;
    }
    if (status == PGRES_TUPLES_OK) {
        checkShape(result.get());
        finish();
        return false;
    }
    // Drop what follows the failure, so the connection can take the next query.
    finish();
    connection_.fail(result.get(), "the query");
}

void PgRowReader::checkShape(PGresult* result) const {
    if (PQnfields(result) != static_cast<int>(columns_.size()))
        throw DatabaseError("the translated statement yields " + std::to_string(PQnfields(result)) +
                            " columns where " + std::to_string(columns_.size()) + " were defined");
}

void PgRowReader::finish() {
    while (PGresult* rest = PQgetResult(connection_.handle())) PQclear(rest);
    done_ = true;
}

wire::DataSet PgRowReader::readAll(PgConnection& connection, const std::string& sql,
                                   const std::vector<wire::Column>& columns) {
    PgRowReader reader(connection, sql, columns);
    wire::DataSet result;
    result.columns = columns;
    wire::Row row;
    while (reader.next(row)) result.rows.push_back(row);
    return result;
}

}  // namespace server
