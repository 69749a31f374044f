// Writes one data set in the binary format (docs/wire-format.md). Refuses,
// with WireError, anything the decoder would refuse: a bad column definition,
// a row of the wrong length, a value of the wrong type or out of its kind's
// range, text that is not UTF-8, counts beyond the format's bounds.
#pragma once

#include "ByteWriter.h"
#include "DataSet.h"

#include <cstddef>
#include <string>

namespace wire {

class DataSetEncoder {
public:
    explicit DataSetEncoder(const DataSet& dataSet) : dataSet_(dataSet) {}

    std::string encode();

private:
    void writeHeader();
    void writeColumn(const Column& column);
    void writeRow(const Row& row, std::size_t rowIndex);
    void writeValue(const Value& value, std::size_t rowIndex, std::size_t columnIndex);
    void writeInteger(const Value& value, std::size_t rowIndex, std::size_t columnIndex);
    void writeFloating(const Value& value, std::size_t rowIndex, std::size_t columnIndex);
    void writeBytes(const Value& value, std::size_t rowIndex, std::size_t columnIndex);
    [[noreturn]] void failValue(std::size_t rowIndex, std::size_t columnIndex, const std::string& why) const;

    const DataSet& dataSet_;
    ByteWriter out_;
};

}  // namespace wire
