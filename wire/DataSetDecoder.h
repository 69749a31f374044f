// Reads one data set of the binary format (docs/wire-format.md). Every count
// and length is checked against the bytes left before anything is allocated
// or read; any payload outside the format throws WireError.
#pragma once

#include "ByteReader.h"
#include "DataSet.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace wire {

class DataSetDecoder {
public:
    explicit DataSetDecoder(std::string_view bytes) : in_(bytes) {}

    DataSet decode();

private:
    void readHeader();
    Column readColumn(std::size_t index);
    void readRows(DataSet& dataSet);
    Row readRow(const std::vector<Column>& columns, std::size_t rowIndex);
    Value readValue(const Column& column, std::size_t rowIndex, std::size_t columnIndex);
    [[noreturn]] void fail(const std::string& why) const;

    ByteReader in_;
};

}  // namespace wire
