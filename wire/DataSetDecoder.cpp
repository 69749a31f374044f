#include "DataSetDecoder.h"

#include "BinaryFormat.h"
#include "Utf8.h"
#include "WireCodec.h"

#include <bit>

namespace wire {

DataSet DataSetDecoder::decode() {
    readHeader();
    const std::uint32_t columnCount = in_.u32("column count");
    if (columnCount > kMaxColumns)
        fail("column count " + std::to_string(columnCount) + " exceeds " + std::to_string(kMaxColumns));
    if (std::size_t{columnCount} * format::kMinColumnBytes > in_.remaining())
        fail("column count " + std::to_string(columnCount) + " exceeds what the remaining " +
             std::to_string(in_.remaining()) + " bytes can hold");
    DataSet dataSet;
    dataSet.columns.reserve(columnCount);
    for (std::uint32_t c = 0; c < columnCount; ++c) dataSet.columns.push_back(readColumn(c));
    readRows(dataSet);
    if (in_.remaining() != 0) fail(std::to_string(in_.remaining()) + " bytes of trailing garbage");
    return dataSet;
}

void DataSetDecoder::readHeader() {
    if (in_.take(format::kMagic.size(), "magic number") != format::kMagic) fail("bad magic number");
    const std::uint16_t version = in_.u16("format version");
    if (version != format::kVersion) fail("unsupported format version " + std::to_string(version));
}

Column DataSetDecoder::readColumn(std::size_t index) {
    Column column;
    const std::uint16_t nameLength = in_.u16("column name length");
    column.name = std::string(in_.take(nameLength, "column name"));
    const std::uint8_t kind = in_.u8("column kind");
    if (!format::isKnownKind(kind))
        fail(format::describeColumn(column, index) + ": unknown kind " + std::to_string(kind));
    column.kind = static_cast<ColumnKind>(kind);
    column.size = in_.u32("column size");
    column.flags = in_.u8("column flags");
    try {
        format::checkColumn(column, index);
    } catch (const WireError& e) {
        fail(e.what());
    }
    return column;
}

void DataSetDecoder::readRows(DataSet& dataSet) {
    const std::uint32_t rowCount = in_.u32("row count");
    const std::size_t columnCount = dataSet.columns.size();
    try {
        format::checkShape(columnCount, rowCount);
    } catch (const WireError& e) {
        fail(e.what());
    }
    // Every row costs at least its null bitmap, so a lying count is caught here.
    if (std::size_t{rowCount} * format::nullBitmapBytes(columnCount) > in_.remaining())
        fail("row count " + std::to_string(rowCount) + " exceeds what the remaining " +
             std::to_string(in_.remaining()) + " bytes can hold");
    dataSet.rows.reserve(rowCount);
    for (std::uint32_t r = 0; r < rowCount; ++r) dataSet.rows.push_back(readRow(dataSet.columns, r));
}

Row DataSetDecoder::readRow(const std::vector<Column>& columns, std::size_t rowIndex) {
    const std::size_t columnCount = columns.size();
    const std::string_view bitmap = in_.take(format::nullBitmapBytes(columnCount), "null bitmap");
    // Bits past the last column must be clear; anything else is a garbled row.
    if (columnCount % 8 != 0 && (static_cast<unsigned char>(bitmap.back()) >> (columnCount % 8)) != 0)
        fail("row " + std::to_string(rowIndex) + ": null bitmap has bits set past the last column");
    Row row(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) {
        const bool null = ((static_cast<unsigned char>(bitmap[c / 8]) >> (c % 8)) & 1) != 0;
        if (!null) row[c] = readValue(columns[c], rowIndex, c);
    }
    return row;
}

Value DataSetDecoder::readValue(const Column& column, std::size_t rowIndex, std::size_t columnIndex) {
    switch (column.kind) {
        case ColumnKind::Int32:
        case ColumnKind::AutoInc:
            return std::int64_t{static_cast<std::int32_t>(in_.u32("32-bit integer"))};
        case ColumnKind::Int64: return static_cast<std::int64_t>(in_.u64("64-bit integer"));
        case ColumnKind::Single: return double{std::bit_cast<float>(in_.u32("single-precision value"))};
        case ColumnKind::Double: return std::bit_cast<double>(in_.u64("double-precision value"));
        case ColumnKind::Text:
        case ColumnKind::Blob: break;
    }
    const std::uint32_t length = in_.u32("value length");
    std::string bytes(in_.take(length, "value bytes"));
    if (column.kind == ColumnKind::Text && !isValidUtf8(bytes))
        fail("row " + std::to_string(rowIndex) + ", " + format::describeColumn(column, columnIndex) +
             ": text is not valid UTF-8");
    return bytes;
}

void DataSetDecoder::fail(const std::string& why) const {
    throw WireError("bad data set at offset " + std::to_string(in_.offset()) + ": " + why);
}

}  // namespace wire
