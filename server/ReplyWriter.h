// Where SelectCloud writes its reply: either one whole reply (errors), or a
// streamed one whose body follows in pieces as the rows are encoded.
#pragma once

#include <string>
#include <string_view>

namespace server {

class ReplyWriter {
public:
    virtual ~ReplyWriter() = default;

    // A whole JSON reply with this status.
    virtual void complete(int status, std::string body) = 0;
    // Starts a streamed JSON reply with this status.
    virtual void begin(int status) = 0;
    // The next bytes of a streamed body. May block while the client reads
    // slowly. False when nobody reads any more: stop producing then.
    virtual bool write(std::string_view bytes) = 0;
    // The streamed reply is complete.
    virtual void end() = 0;
    // The streamed reply failed after it began: the client must see a broken
    // reply, never a shorter complete one.
    virtual void abort() = 0;
};

}  // namespace server
