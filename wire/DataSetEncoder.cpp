#include "DataSetEncoder.h"

#include "BinaryFormat.h"
#include "Utf8.h"
#include "WireCodec.h"

#include <bit>
#include <cmath>
#include <limits>

namespace wire {

DataSetEncoder::DataSetEncoder(std::vector<Column> columns) : columns_(std::move(columns)) {
    format::checkShape(columns_.size(), 0);
    for (std::size_t c = 0; c < columns_.size(); ++c) format::checkColumn(columns_[c], c);
    writeHeader();
}

void DataSetEncoder::writeHeader() {
    out_.bytes(format::kMagic);
    out_.u16(format::kVersion);
    out_.u32(static_cast<std::uint32_t>(columns_.size()));
    for (const Column& column : columns_) {
        out_.u16(static_cast<std::uint16_t>(column.name.size()));
        out_.bytes(column.name);
        out_.u8(static_cast<std::uint8_t>(column.kind));
        out_.u32(column.size);
        out_.u8(column.flags);
    }
}

void DataSetEncoder::addRow(const Row& row) {
    if (finished_) throw WireError("data set encoder: row added after the end");
    format::checkShape(columns_.size(), rowCount_ + 1);
    const std::size_t before = out_.size();
    const bool opened = blockStart_ == kNoBlock;
    if (opened) openBlock();
    const std::size_t rowStart = out_.size();
    try {
        writeRow(row);
        checkRowBounds(rowStart);
    } catch (...) {
        out_.truncate(before);
        if (opened) blockStart_ = kNoBlock;
        throw;
    }
    ++blockRows_;
    ++rowCount_;
}

void DataSetEncoder::openBlock() {
    blockStart_ = out_.size();
    blockRows_ = 0;
    out_.u32(0);  // row count and length, written when the block closes
    out_.u32(0);
}

// A row the reader could not buffer, or a data set past the payload limit, is
// refused here.
void DataSetEncoder::checkRowBounds(std::size_t rowStart) {
    const std::size_t rowBytes = out_.size() - rowStart;
    if (rowBytes > format::kMaxBlockBytes)
        throw WireError("row " + std::to_string(rowCount_) + " takes " + std::to_string(rowBytes) +
                        " bytes, more than a block's " + std::to_string(format::kMaxBlockBytes));
    if (binaryBytes() + format::kEndMarkerBytes > kMaxInflatedBytes)
        throw WireError("data set of more than " + std::to_string(binaryBytes()) +
                        " bytes exceeds the payload limit of " + std::to_string(kMaxInflatedBytes) + " bytes");
    // A row of the block target or more travels alone, as does one that would
    // take the open block past the longest a reader buffers.
    const bool joinsOthers = rowStart - blockStart_ > format::kBlockHeaderBytes;
    if (joinsOthers && (rowBytes >= format::kBlockTargetBytes ||
                        out_.size() - blockStart_ - format::kBlockHeaderBytes > format::kMaxBlockBytes))
        moveRowToNewBlock(rowStart);
}

void DataSetEncoder::moveRowToNewBlock(std::size_t rowStart) {
    const std::string row(out_.view().substr(rowStart));
    out_.truncate(rowStart);
    closeBlock();
    openBlock();
    out_.bytes(row);
}

bool DataSetEncoder::blockFull() const {
    return blockStart_ != kNoBlock && out_.size() - blockStart_ - format::kBlockHeaderBytes >= format::kBlockTargetBytes;
}

void DataSetEncoder::closeBlock() {
    if (blockStart_ == kNoBlock) return;
    out_.patchU32(blockStart_, blockRows_);
    out_.patchU32(blockStart_ + 4,
                  static_cast<std::uint32_t>(out_.size() - blockStart_ - format::kBlockHeaderBytes));
    blockStart_ = kNoBlock;
    blockRows_ = 0;
}

void DataSetEncoder::finish() {
    if (finished_) throw WireError("data set encoder: finished twice");
    closeBlock();
    out_.u32(0);
    out_.u64(rowCount_);
    finished_ = true;
}

void DataSetEncoder::clearOutput() {
    // Only whole blocks leave: an open block's header is patched in place later.
    if (blockStart_ != kNoBlock) throw WireError("data set encoder: output cleared inside a block");
    cleared_ += out_.size();
    out_.clear();
}

void DataSetEncoder::writeRow(const Row& row) {
    const std::size_t columnCount = columns_.size();
    if (row.size() != columnCount)
        throw WireError("row " + std::to_string(rowCount_) + " has " + std::to_string(row.size()) +
                        " values for " + std::to_string(columnCount) + " columns");
    std::uint8_t bitmap[format::kMaxColumnsBitmapBytes] = {};
    for (std::size_t c = 0; c < columnCount; ++c)
        if (isNull(row[c])) bitmap[c / 8] = static_cast<std::uint8_t>(bitmap[c / 8] | (1u << (c % 8)));
    out_.bytes(std::string_view(reinterpret_cast<const char*>(bitmap), format::nullBitmapBytes(columnCount)));
    for (std::size_t c = 0; c < columnCount; ++c)
        if (!isNull(row[c])) writeValue(row[c], c);
}

void DataSetEncoder::writeValue(const Value& value, std::size_t columnIndex) {
    switch (columns_[columnIndex].kind) {
        case ColumnKind::Int32:
        case ColumnKind::AutoInc:
        case ColumnKind::Int64: writeInteger(value, columnIndex); break;
        case ColumnKind::Single:
        case ColumnKind::Double: writeFloating(value, columnIndex); break;
        case ColumnKind::Text:
        case ColumnKind::Blob: writeBytes(value, columnIndex); break;
    }
}

void DataSetEncoder::writeInteger(const Value& value, std::size_t columnIndex) {
    const auto* number = std::get_if<std::int64_t>(&value);
    if (number == nullptr) failValue(columnIndex, "value is not an integer");
    if (columns_[columnIndex].kind == ColumnKind::Int64) {
        out_.u64(static_cast<std::uint64_t>(*number));
        return;
    }
    if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max())
        failValue(columnIndex, std::to_string(*number) + " does not fit 32 bits");
    out_.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(*number)));
}

void DataSetEncoder::writeFloating(const Value& value, std::size_t columnIndex) {
    const auto* number = std::get_if<double>(&value);
    if (number == nullptr) failValue(columnIndex, "value is not a floating-point number");
    if (columns_[columnIndex].kind == ColumnKind::Double) {
        out_.u64(std::bit_cast<std::uint64_t>(*number));
        return;
    }
    // A finite value beyond the single range would silently become infinite.
    if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max())
        failValue(columnIndex, std::to_string(*number) + " does not fit single precision");
    out_.u32(std::bit_cast<std::uint32_t>(static_cast<float>(*number)));
}

void DataSetEncoder::writeBytes(const Value& value, std::size_t columnIndex) {
    const auto* bytes = std::get_if<std::string>(&value);
    if (bytes == nullptr) failValue(columnIndex, "value is not text or bytes");
    if (bytes->size() > 0xFFFFFFFFu) failValue(columnIndex, "value longer than 4 GiB");
    if (columns_[columnIndex].kind == ColumnKind::Text && !isValidUtf8(*bytes))
        failValue(columnIndex, "text is not valid UTF-8");
    out_.u32(static_cast<std::uint32_t>(bytes->size()));
    out_.bytes(*bytes);
}

void DataSetEncoder::failValue(std::size_t columnIndex, const std::string& why) const {
    const Column& column = columns_[columnIndex];
    throw WireError("row " + std::to_string(rowCount_) + ", " + format::describeColumn(column, columnIndex) + " (" +
                    format::kindName(column.kind) + "): " + why);
}

}  // namespace wire
