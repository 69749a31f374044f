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
    // zlib level of the payload. Measured on a realistic month (10,000
    // documents, 94 MB binary): level 1 gives 21.0 MB of reply in 0.48 s,
    // level 3 19.6 MB in 0.48 s, level 4 17.3 MB in 0.62 s, level 6 16.0 MB in
    // 0.71 s. The reply streams while it is encoded, so a download is bound by
    // the slower of encoder and link; level 6 still makes 23 MB/s (180 Mbit/s)
    // of reply, above the links the clients reach the cloud with, where the
    // smallest reply is the fastest download.
    static constexpr int kCompressionLevel = 6;
    // Threads that deflate the pieces of every reply together.
    static constexpr std::size_t kCompressionThreads = 4;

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
