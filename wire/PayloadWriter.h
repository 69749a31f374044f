// Encodes one data set, as its rows arrive, into the Base64 text of a zlib
// stream of the binary format (docs/wire-format.md), so a reply of any size is
// sent without ever being held whole. The text goes to a sink in pieces, in
// order; their concatenation equals encodePayload of the same data set.
#pragma once

#include "DataSet.h"
#include "ParallelDeflater.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace wire {

class PayloadWriter {
public:
    // Receives the Base64 text in pieces, in order. A piece is valid only
    // during the call.
    using Sink = std::function<void(std::string_view base64Text)>;

    // Validates the columns like encodeBinary (throws WireError). `level` is the
    // zlib compression level (0-9, -1 for zlib's default).
    PayloadWriter(std::vector<Column> columns, Sink sink, int level = -1);
    // The same, deflating on the threads of `pool` (ParallelDeflater): a
    // payload of more than one piece becomes a different zlib stream than
    // encodePayload's (same binary, about the same size); a smaller one is the same.
    PayloadWriter(std::vector<Column> columns, Sink sink, int level, DeflatePool& pool,
                  ParallelDeflater::Options options = {});
    ~PayloadWriter();
    PayloadWriter(const PayloadWriter&) = delete;
    PayloadWriter& operator=(const PayloadWriter&) = delete;

    // Validates the row like encodeBinary (WireError naming row and column; the
    // writer is unchanged by a refused row) and buffers it; a full block is
    // deflated and its Base64 handed to the sink.
    void addRow(const Row& row);
    // Writes the last block, the end marker and the total, ends the zlib stream
    // and hands the Base64 tail (with padding) to the sink. Exactly once; no
    // addRow after it.
    void finish();

    std::uint64_t rowCount() const;
    // Binary bytes produced so far (before compression), for figures.
    std::uint64_t binaryBytes() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wire
