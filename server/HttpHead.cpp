/*
 * Builds the status line and header fields of a JSON reply as one string ready for the socket, and
 * a complete error reply after which the connection closes. closingErrorReply sizes the body from
 * SelectCloudService::errorBody, fills a ReplyHeadFields with that exact length and keep-alive
 * off, and prepends the head that httpHead makes.
 */
#include "HttpHead.h"

#include "SelectCloudService.h"

namespace server {

namespace {

// Statuses not listed fall back by class: 201 reads "OK", 429 "Bad Request", 502 "Internal Server
// Error".
std::string_view reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status < 400 ? "OK" : status < 500 ? "Bad Request" : "Internal Server Error";
    }
}

}  // namespace

std::string httpHead(const ReplyHeadFields& fields) {
    std::string head = "HTTP/1.1 " + std::to_string(fields.status) + " ";
    head += reasonPhrase(fields.status);
    head += "\r\nContent-Type: application/json\r\n";
    if (!fields.pragma.empty()) {
        head += "Pragma: ";
        head += fields.pragma;
        head += "\r\n";
    }
    if (fields.contentLength) head += "Content-Length: " + std::to_string(*fields.contentLength) + "\r\n";
    if (fields.chunked) head += "Transfer-Encoding: chunked\r\n";
    // The blank line that ends the head is appended together with the Connection field, so that
    // field must stay the last one written.
    head += fields.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return head;
}

std::string closingErrorReply(int status, std::string_view message) {
    const std::string body = SelectCloudService::errorBody(message);
    ReplyHeadFields fields;
    fields.status = status;
    fields.contentLength = body.size();
    fields.keepAlive = false;
    return httpHead(fields) + body;
}

}  // namespace server
