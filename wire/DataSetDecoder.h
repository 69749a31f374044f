// Reads one data set of the binary format (docs/wire-format.md) from bytes
// that arrive in pieces of any size. Each field is checked as soon as its bytes
// are in: every count and length against the format, the limits and the bytes
// the data set may still take, before anything is allocated for it. A row
// block is decoded straight from the input when the input holds it whole, and
// otherwise gathered first (a block is at most kMaxBlockBytes). Anything
// outside the format throws WireError; the decoder is then unusable.
#pragma once

#include "ByteReader.h"
#include "DataSet.h"
#include "PayloadReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

class DataSetDecoder {
public:
    // Rows go to `onRow` when given, else into the data set finish() returns.
    // `limits.maxBinaryBytes` bounds the bytes the data set may take.
    explicit DataSetDecoder(PayloadLimits limits, PayloadReader::RowSink onRow = {});

    void feed(std::string_view bytes);
    // Throws unless the end marker and a matching total were read.
    DataSet finish();

    std::uint64_t rowCount() const { return rowCount_; }

private:
    enum class Step { Prefix, NameLength, Column, BlockRowCount, BlockLength, BlockRows, Total, Done };

    std::optional<std::string_view> gather(std::string_view& input);
    void reservePending(std::size_t size);
    void releasePending();
    void handle(std::string_view bytes);
    void readPrefix(std::string_view bytes);
    void readColumn(std::string_view bytes);
    void readBlockRowCount(std::string_view bytes);
    void readBlockLength(std::string_view bytes);
    void readBlockRows(std::string_view bytes);
    void readTotal(std::string_view bytes);
    Row readRow(ByteReader& in);
    Value readValue(ByteReader& in, std::size_t columnIndex);
    void expect(Step step, std::size_t bytes);
    void afterColumns();
    std::size_t bytesLeft() const;  // bytes the data set may still take after the current field
    [[noreturn]] void fail(std::size_t offset, const std::string& why) const;

    PayloadLimits limits_;
    PayloadReader::RowSink onRow_;
    DataSet dataSet_;
    Step step_ = Step::Prefix;
    std::size_t need_ = 0;        // bytes of the current field
    std::uint64_t offset_ = 0;    // offset of the current field
    std::string pending_;         // the current field's bytes gathered so far
    std::uint32_t columnCount_ = 0;
    std::uint16_t nameLength_ = 0;
    std::uint32_t blockRows_ = 0;
    std::uint64_t rowCount_ = 0;
    bool failed_ = false;
};

}  // namespace wire
