// Decodes the Base64 text of a payload as it arrives, in pieces of any size:
// Base64 -> zlib -> binary data set, a row block at a time, so memory is
// bounded by the limits and never by what the text claims.
#pragma once

#include "DataSet.h"
#include "WireCodec.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace wire {

struct PayloadLimits {
    std::size_t maxBinaryBytes = kMaxInflatedBytes;  // inflated bytes, checked before more memory is taken
    std::size_t maxCells = kMaxCells;                // rows x columns
};

class PayloadReader {
public:
    // Receives each row as soon as its block is decoded, instead of the reader
    // keeping it; `columns` are the data set's columns.
    using RowSink = std::function<void(const std::vector<Column>& columns, Row&& row)>;

    explicit PayloadReader(PayloadLimits limits = {});
    // Rows go to `onRow`; finish() then returns the columns without rows.
    PayloadReader(PayloadLimits limits, RowSink onRow);
    ~PayloadReader();
    PayloadReader(const PayloadReader&) = delete;
    PayloadReader& operator=(const PayloadReader&) = delete;

    // Throws WireError as soon as the text is known bad; the reader is then
    // unusable.
    void feed(std::string_view base64Text);
    // Throws WireError unless the Base64 is complete and canonical, the zlib
    // stream ended with a good checksum, the end marker and a matching total
    // were read, and nothing trails. Returns the data set decoded (name empty).
    DataSet finish();

    bool started() const;  // some text was fed
    std::uint64_t rowCount() const;     // rows decoded so far
    std::uint64_t binaryBytes() const;  // inflated bytes so far

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wire
