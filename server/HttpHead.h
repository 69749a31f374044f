// The head of a reply: status line and header fields, ready for the socket.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server {

struct ReplyHeadFields {
    int status = 200;
    std::string_view pragma;                   // session header; omitted when empty
    std::optional<std::size_t> contentLength;  // none: the body is chunked (or ends with the connection)
    bool chunked = false;
    bool keepAlive = true;
};

// "HTTP/1.1 <status> <reason>" with Content-Type application/json and the fields.
std::string httpHead(const ReplyHeadFields& fields);

// A whole JSON error reply after which the connection closes.
std::string closingErrorReply(int status, std::string_view message);

}  // namespace server
