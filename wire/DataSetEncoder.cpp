#include "DataSetEncoder.h"

#include "BinaryFormat.h"
#include "Utf8.h"

#include <bit>
#include <cmath>
#include <limits>

namespace wire {

std::string DataSetEncoder::encode() {
    writeHeader();
    for (const Column& column : dataSet_.columns) writeColumn(column);
    out_.u32(static_cast<std::uint32_t>(dataSet_.rows.size()));
    for (std::size_t r = 0; r < dataSet_.rows.size(); ++r) writeRow(dataSet_.rows[r], r);
    return out_.take();
}

void DataSetEncoder::writeHeader() {
    format::checkShape(dataSet_.columns.size(), dataSet_.rows.size());
    for (std::size_t c = 0; c < dataSet_.columns.size(); ++c) format::checkColumn(dataSet_.columns[c], c);
    out_.bytes(format::kMagic);
    out_.u16(format::kVersion);
    out_.u32(static_cast<std::uint32_t>(dataSet_.columns.size()));
}

void DataSetEncoder::writeColumn(const Column& column) {
    out_.u16(static_cast<std::uint16_t>(column.name.size()));
    out_.bytes(column.name);
    out_.u8(static_cast<std::uint8_t>(column.kind));
    out_.u32(column.size);
    out_.u8(column.flags);
}

void DataSetEncoder::writeRow(const Row& row, std::size_t rowIndex) {
    const std::size_t columnCount = dataSet_.columns.size();
    if (row.size() != columnCount)
        throw WireError("row " + std::to_string(rowIndex) + " has " + std::to_string(row.size()) +
                        " values for " + std::to_string(columnCount) + " columns");
    std::string bitmap(format::nullBitmapBytes(columnCount), '\0');
    for (std::size_t c = 0; c < columnCount; ++c)
        if (isNull(row[c])) bitmap[c / 8] = static_cast<char>(bitmap[c / 8] | (1 << (c % 8)));
    out_.bytes(bitmap);
    for (std::size_t c = 0; c < columnCount; ++c)
        if (!isNull(row[c])) writeValue(row[c], rowIndex, c);
}

void DataSetEncoder::writeValue(const Value& value, std::size_t rowIndex, std::size_t columnIndex) {
    switch (dataSet_.columns[columnIndex].kind) {
        case ColumnKind::Int32:
        case ColumnKind::AutoInc:
        case ColumnKind::Int64: writeInteger(value, rowIndex, columnIndex); break;
        case ColumnKind::Single:
        case ColumnKind::Double: writeFloating(value, rowIndex, columnIndex); break;
        case ColumnKind::Text:
        case ColumnKind::Blob: writeBytes(value, rowIndex, columnIndex); break;
    }
}

void DataSetEncoder::writeInteger(const Value& value, std::size_t rowIndex, std::size_t columnIndex) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) failValue(rowIndex, columnIndex, "value is not an integer");
    if (dataSet_.columns[columnIndex].kind == ColumnKind::Int64) {
        out_.u64(static_cast<std::uint64_t>(*number));
        return;
    }
    if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max())
        failValue(rowIndex, columnIndex, std::to_string(*number) + " does not fit 32 bits");
    out_.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(*number)));
}

void DataSetEncoder::writeFloating(const Value& value, std::size_t rowIndex, std::size_t columnIndex) {
    const auto* number = std::get_if<double>(&value);
    if (number == nullptr) failValue(rowIndex, columnIndex, "value is not a floating-point number");
    if (dataSet_.columns[columnIndex].kind == ColumnKind::Double) {
        out_.u64(std::bit_cast<std::uint64_t>(*number));
        return;
    }
    // A finite value beyond the single range would silently become infinite.
    if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max())
        failValue(rowIndex, columnIndex, std::to_string(*number) + " does not fit single precision");
    out_.u32(std::bit_cast<std::uint32_t>(static_cast<float>(*number)));
}

void DataSetEncoder::writeBytes(const Value& value, std::size_t rowIndex, std::size_t columnIndex) {
    const auto* bytes = std::get_if<std::string>(&value);
    if (bytes == nullptr) failValue(rowIndex, columnIndex, "value is not text or bytes");
    if (bytes->size() > 0xFFFFFFFFu) failValue(rowIndex, columnIndex, "value longer than 4 GiB");
    if (dataSet_.columns[columnIndex].kind == ColumnKind::Text && !isValidUtf8(*bytes))
        failValue(rowIndex, columnIndex, "text is not valid UTF-8");
    out_.u32(static_cast<std::uint32_t>(bytes->size()));
    out_.bytes(*bytes);
}

void DataSetEncoder::failValue(std::size_t rowIndex, std::size_t columnIndex, const std::string& why) const {
    const Column& column = dataSet_.columns[columnIndex];
    throw WireError("row " + std::to_string(rowIndex) + ", " + format::describeColumn(column, columnIndex) + " (" +
                    format::kindName(column.kind) + "): " + why);
}

}  // namespace wire
