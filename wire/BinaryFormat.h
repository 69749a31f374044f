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
inline constexpr std::uint16_t kVersion = 1;

// Width of a column name's length field.
inline constexpr std::size_t kMaxNameBytes = 0xFFFF;
// Smallest column definition: name length, kind, size and flags, empty name.
inline constexpr std::size_t kMinColumnBytes = 2 + 1 + 4 + 1;
inline constexpr std::uint8_t kKnownFlags = FixedWidth | ReadOnly;

bool isKnownKind(std::uint8_t kind);
const char* kindName(ColumnKind kind);
std::size_t nullBitmapBytes(std::size_t columnCount);

// Throw WireError for a column definition outside the format.
void checkColumn(const Column& column, std::size_t index);
// Throw WireError for a column or row count outside the format's bounds.
void checkShape(std::size_t columnCount, std::size_t rowCount);

// "column 2 \"AD_CNPJ\"" for messages.
std::string describeColumn(const Column& column, std::size_t index);

}  // namespace wire::format
