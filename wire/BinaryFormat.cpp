/*
 * Applies the format rules that the encoder and the decoder share: the range of column kinds, a
 * column's name, size and flags, and a data set's column and row counts against kMaxColumns and a
 * cell budget. Each broken rule throws WireError with a message naming the column or the counts.
 */
#include "BinaryFormat.h"

#include "Utf8.h"
#include "WireCodec.h"

namespace wire::format {

bool isKnownKind(std::uint8_t kind) {
    // Kinds run from Int32 = 1 to Blob = 7 without gaps, so 0 and anything above 7 are unknown.
    return kind >= static_cast<std::uint8_t>(ColumnKind::Int32) && kind <= static_cast<std::uint8_t>(ColumnKind::Blob);
}

const char* kindName(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::Int32: return "Int32";
        case ColumnKind::Int64: return "Int64";
        case ColumnKind::AutoInc: return "AutoInc";
        case ColumnKind::Single: return "Single";
        case ColumnKind::Double: return "Double";
        case ColumnKind::Text: return "Text";
        case ColumnKind::Blob: return "Blob";
    }
    // Reached only for a value outside the enum, such as one cast from a byte.
    return "unknown";
}

// One bit per column, rounded up to whole bytes: 9 columns need 2 bytes.
std::size_t nullBitmapBytes(std::size_t columnCount) { return (columnCount + 7) / 8; }

std::string describeColumn(const Column& column, std::size_t index) {
    return "column " + std::to_string(index) + " \"" + column.name + "\"";
}

void checkColumn(const Column& column, std::size_t index) {
    auto fail = [&](const std::string& why) { throw WireError(describeColumn(column, index) + ": " + why); };
    if (!isKnownKind(static_cast<std::uint8_t>(column.kind)))
        fail("unknown kind " + std::to_string(static_cast<unsigned>(column.kind)));
    if (column.name.size() > kMaxNameBytes) fail("name longer than " + std::to_string(kMaxNameBytes) + " bytes");
    if (!isValidUtf8(column.name)) fail("name is not valid UTF-8");
    // Only Text carries a width; every other kind must have size 0.
    if (column.kind != ColumnKind::Text && column.size != 0)
        fail(std::string("size ") + std::to_string(column.size) + " given for kind " + kindName(column.kind));
    if ((column.flags & ~kKnownFlags) != 0) fail("unknown flags " + std::to_string(column.flags));
    if ((column.flags & FixedWidth) != 0 && column.kind != ColumnKind::Text)
        fail(std::string("fixed width given for kind ") + kindName(column.kind));
}

// Ties the null-bitmap bound to kMaxColumns.
static_assert(kMaxColumnsBitmapBytes * 8 == kMaxColumns);

void checkShape(std::size_t columnCount, std::uint64_t rowCount) { checkShape(columnCount, rowCount, kMaxCells); }

void checkShape(std::size_t columnCount, std::uint64_t rowCount, std::size_t maxCells) {
    if (columnCount > kMaxColumns)
        throw WireError("data set has " + std::to_string(columnCount) + " columns, more than " +
                        std::to_string(kMaxColumns));
    // A data set with no columns may have no rows; this also keeps the division below off zero.
    if (columnCount == 0 && rowCount > 0)
        throw WireError("data set without columns claims " + std::to_string(rowCount) + " rows");
    // Dividing rather than multiplying keeps rowCount times columnCount from overflowing. For
    // example, a budget of 1000 cells with 3 columns allows 333 rows, and 334 fails.
    if (columnCount > 0 && rowCount > maxCells / columnCount)
        throw WireError("data set of " + std::to_string(rowCount) + " rows x " + std::to_string(columnCount) +
                        " columns exceeds " + std::to_string(maxCells) + " cells");
}

}  // namespace wire::format
