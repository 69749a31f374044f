// Writes one data set in the binary format (docs/wire-format.md) as its rows
// arrive: the header, then rows gathered into blocks, then the end marker and
// the total. Refuses, with WireError, anything the decoder would refuse: a bad
// column definition, a row of the wrong length, a value of the wrong type or
// out of its kind's range, text that is not UTF-8, counts beyond the bounds.
// A refused row leaves the encoder as it was.
#pragma once

#include "ByteWriter.h"
#include "DataSet.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

class DataSetEncoder {
public:
    // Validates the columns and writes the header to the output.
    explicit DataSetEncoder(std::vector<Column> columns);

    // Appends the row to the open block (opening one if needed).
    void addRow(const Row& row);
    // The open block holds at least the block target: time to close it.
    bool blockFull() const;
    // Writes the open block's row count and length; no-op without one.
    void closeBlock();
    // Closes the last block and writes the end marker and the total.
    void finish();

    // Bytes written and not yet cleared; a block still open is incomplete.
    std::string_view output() const { return out_.view(); }
    void clearOutput();
    std::string takeOutput() { return out_.take(); }

    const std::vector<Column>& columns() const { return columns_; }
    std::uint64_t rowCount() const { return rowCount_; }
    std::uint64_t binaryBytes() const { return cleared_ + out_.size(); }

private:
    void writeHeader();
    void writeRow(const Row& row);
    void writeValue(const Value& value, std::size_t columnIndex);
    void writeInteger(const Value& value, std::size_t columnIndex);
    void writeFloating(const Value& value, std::size_t columnIndex);
    void writeBytes(const Value& value, std::size_t columnIndex);
    void checkRowBounds(std::size_t rowStart);
    void moveRowToNewBlock(std::size_t rowStart);
    void openBlock();
    [[noreturn]] void failValue(std::size_t columnIndex, const std::string& why) const;

    static constexpr std::size_t kNoBlock = static_cast<std::size_t>(-1);

    std::vector<Column> columns_;
    ByteWriter out_;
    std::uint64_t cleared_ = 0;
    std::uint64_t rowCount_ = 0;
    std::size_t blockStart_ = kNoBlock;  // offset of the open block's header in out_
    std::uint32_t blockRows_ = 0;
    bool finished_ = false;
};

}  // namespace wire
