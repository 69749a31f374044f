// The reply of one request as a query worker writes it: the head, then the
// body in HTTP/1.1 chunks of up to 64 KiB, into the connection's ReplyChannel.
// An aborted reply never gets its final empty chunk, so no client can take it
// for complete.
#pragma once

#include "ReplyChannel.h"
#include "ReplyWriter.h"

#include <string>

namespace server {

struct ReplySettings {
    std::string pragma;      // session header of the reply
    bool keepAlive = true;   // the connection stays open after the reply
    bool chunked = true;     // false for HTTP/1.0 clients: the body ends with the connection
    bool headOnly = false;   // a HEAD request: no body
};

class ChunkedReplyWriter : public ReplyWriter {
public:
    ChunkedReplyWriter(ReplyChannel& channel, ReplySettings settings);
    // A reply left unfinished (a worker that failed badly) is aborted.
    ~ChunkedReplyWriter() override;

    void complete(int status, std::string body) override;
    void begin(int status) override;
    bool write(std::string_view bytes) override;
    void end() override;
    void abort() override;

private:
    // Hands the head (if not sent yet) and the body gathered so far to the
    // channel as one piece; `last` adds the final empty chunk.
    bool flush(bool last = false);

    ReplyChannel& channel_;
    const ReplySettings settings_;
    std::string head_;
    std::string body_;
    bool open_ = true;  // end(), abort() or complete() not yet called
    bool alive_ = true; // the channel still takes bytes
};

}  // namespace server
