// The data set that travels between the cloud server and the client:
// ordered column definitions and rows of values. Shared by both sides; no Qt.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace wire {

// Column kinds the cloud schema and its queries produce.
enum class ColumnKind : std::uint8_t {
    Int32 = 1,    // 32-bit signed integer
    Int64 = 2,    // 64-bit signed integer (COUNT(*) and other computed integers)
    AutoInc = 3,  // auto-increment 32-bit integer
    Single = 4,   // single-precision floating point
    Double = 5,   // double-precision floating point
    Text = 6,     // text, UTF-8; `size` is its width in characters
    Blob = 7,     // binary large object, raw bytes
};

enum ColumnFlag : std::uint8_t {
    FixedWidth = 0x01,  // text of a fixed width (stored blank-padded in the cloud)
    ReadOnly = 0x02,    // computed by the query, not a stored column
};

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
    std::uint32_t size = 0;  // width of a text column; 0 for the other kinds
    std::uint8_t flags = 0;

    bool operator==(const Column&) const = default;
};

// A value: null, an integer, a floating value, or text/bytes.
// Integer kinds hold std::int64_t, floating kinds double, Text and Blob std::string.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
using Row = std::vector<Value>;

struct DataSet {
    std::string name;
    std::vector<Column> columns;
    std::vector<Row> rows;

    bool operator==(const DataSet&) const = default;
};

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Raised for any payload that cannot be decoded; the message says what was wrong.
class WireError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace wire
