// The rows of a SelectCloud query on their way out: the reply's JSON around
// one data set named "Resultado", whose payload (binary data set, zlib,
// Base64) is encoded as the rows arrive and written to the reply in pieces.
#pragma once

#include "PayloadWriter.h"
#include "ReplyWriter.h"
#include "RowSink.h"

#include <cstddef>
#include <memory>
#include <stdexcept>

namespace server {

// Thrown from the sink when the reply's reader went away: the query stops.
class ReplyAbandoned : public std::runtime_error {
public:
    ReplyAbandoned() : std::runtime_error("the client stopped reading the reply") {}
};

class PayloadStream : public RowSink {
public:
    // zlib level of the payload, deflated in pieces of 512 KiB on the shared
    // compression threads (wire::ParallelDeflater). Measured on a generated
    // month (10,000 documents, 94.7 MB binary; bench_wire), sequential ->
    // on 4 threads: level 1 28.3 MB of Base64 in 0.57 s -> 0.15-0.18 s,
    // level 3 27.1 MB 0.60 s -> 0.17-0.18 s, level 6 23.3 MB 1.11 s ->
    // 0.31-0.40 s, level 9 23.0 MB 1.54 s -> 0.41-0.47 s; the pieces cost
    // under 0.1 % of size. The reply streams while it is encoded, and the
    // client reads about 400 MB/s of binary: on 4 threads level 6 comes near
    // that (bench_server: the 10,000-document month in 0.2 s instead of
    // 0.96 s) with the smallest reply short of level 9, whose 1.4 % less
    // costs a third more time. Level 1 would be 21 % more bytes on every link.
    static constexpr int kCompressionLevel = 6;
    // Threads that deflate the pieces of every reply together: half the
    // cores (at least two), so that replies compress 3-4 times faster while
    // the queries, the I/O threads and other replies keep the other half.
    static std::size_t compressionThreads();

    explicit PayloadStream(ReplyWriter& reply);
    ~PayloadStream() override;

    void start(const std::vector<wire::Column>& columns) override;
    void row(const wire::Row& row) override;
    // Ends the payload and the JSON and completes the reply.
    void finish();

    bool started() const { return started_; }

    // The JSON before and after the payload text.
    static const std::string& prefix();
    static const std::string& suffix();

private:
    void send(std::string_view bytes);

    ReplyWriter& reply_;
    std::unique_ptr<wire::PayloadWriter> writer_;
    bool started_ = false;
};

}  // namespace server
