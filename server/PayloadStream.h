// The rows of a SelectCloud query on their way out: the reply's JSON around
// one data set named "Resultado", whose payload (binary data set, zlib,
// Base64) is encoded as the rows arrive and written to the reply in pieces.
#pragma once

#include "PayloadWriter.h"
#include "ReplyWriter.h"
#include "RowSink.h"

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
    // zlib level of the payload: 1 compresses several times faster than the
    // default level for a reply a few percent larger.
    static constexpr int kCompressionLevel = 1;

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
