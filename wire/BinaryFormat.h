// Constants and rules of the binary data-set format that the encoder and the
// decoder share, so both accept and refuse exactly the same data sets.
#pragma once

#include "DataSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wire::format {

inline constexpr std::string_view kMagic{"QZDS", 4};
inline constexpr std::uint16_t kVersion = 2;

// Rows travel in blocks: a row count, the block's byte length, the rows. A
// writer closes a block once it holds this many bytes of rows.
inline constexpr std::size_t kBlockTargetBytes = std::size_t{256} << 10;
// Longest block a reader accepts (and so buffers): one row may be this large.
inline constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 30;
// Row block header: row count and byte length; the end marker is a row count of
// zero followed by the total row count.
inline constexpr std::size_t kBlockHeaderBytes = 4 + 4;
inline constexpr std::size_t kEndMarkerBytes = 4 + 8;

// Width of a column name's length field.
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;
// Smallest column definition: name length, kind, size and flags, empty name.
inline constexpr std::size_t kMinColumnBytes = 2 + 1 + 4 + 1;
inline constexpr std::uint8_t kKnownFlags = FixedWidth | ReadOnly;
// Null bitmap of a row of the most columns a data set may have (4096).
inline constexpr std::size_t kMaxColumnsBitmapBytes = 4096 / 8;

bool isKnownKind(std::uint8_t kind);
const char* kindName(ColumnKind kind);
std::size_t nullBitmapBytes(std::size_t columnCount);

// Throw WireError for a column definition outside the format.
void checkColumn(const Column& column, std::size_t index);
// Throw WireError for a column or row count outside the format's bounds
// (cells bounded by kMaxCells, or by `maxCells` where a reader sets its own).
void checkShape(std::size_t columnCount, std::uint64_t rowCount);
void checkShape(std::size_t columnCount, std::uint64_t rowCount, std::size_t maxCells);

// "column 2 \"AD_CNPJ\"" for messages.
std::string describeColumn(const Column& column, std::size_t index);

}  // namespace wire::format
