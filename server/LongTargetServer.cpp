#include "LongTargetServer.h"

#include "ConnectionStream.h"
#include "SelectCloudService.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace server {

namespace {

constexpr std::string_view kStandInTarget = "/datasnap/long-request-target";

// Replaces the target of a request line "METHOD SP target SP version CRLF" by
// the stand-in when it is too long for the library; returns the real target
// in `longTarget` then (else leaves it empty).
std::string shortenRequestLine(const std::string& line, std::string& longTarget) {
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string::npos || lastSpace <= firstSpace) return line;
    const std::size_t targetLength = lastSpace - firstSpace - 1;
    if (targetLength <= LongTargetServer::kLibraryTargetLimit) return line;
    longTarget = line.substr(firstSpace + 1, targetLength);
    return line.substr(0, firstSpace + 1) + std::string(kStandInTarget) + line.substr(lastSpace);
}

void answerTooLong(ConnectionStream& stream, std::size_t maxRequestLine) {
    const std::string body = SelectCloudService::errorBody(
        "the request line is longer than " + std::to_string(maxRequestLine) + " bytes");
    const std::string reply = "HTTP/1.1 414 URI Too Long\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    for (std::size_t sent = 0; sent < reply.size();) {
        const ssize_t n = stream.write(reply.data() + sent, reply.size() - sent);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

LongTargetServer::LongTargetServer(std::size_t maxRequestLine) : maxRequestLine_(maxRequestLine) {}

bool LongTargetServer::process_and_close_socket(socket_t sock) {
    using std::chrono::microseconds, std::chrono::seconds;
    // A reply goes out as head and body in separate writes: without this the
    // body waits for the client's delayed acknowledgement of the head.
    const int noDelay = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ConnectionStream stream(sock, seconds(read_timeout_sec_) + microseconds(read_timeout_usec_),
                            seconds(write_timeout_sec_) + microseconds(write_timeout_usec_));
    const auto running = [this] { return svr_sock_ != INVALID_SOCKET; };
    bool ok = false;
    const std::size_t maxRequests = std::max<std::size_t>(keep_alive_max_count_, 1);
    for (std::size_t served = 0; served < maxRequests; ++served) {
        if (!stream.waitForData(seconds(keep_alive_timeout_sec_), running)) break;
        std::string line;
        const auto status = stream.readLine(line, maxRequestLine_);
        if (status == ConnectionStream::LineStatus::TooLong) {
            // Read the rest of the line first, so that the client gets the answer instead of a reset.
            if (stream.skipLine(8 * maxRequestLine_)) answerTooLong(stream, maxRequestLine_);
            break;
        }
        if (status == ConnectionStream::LineStatus::Closed) break;
        std::string longTarget;
        stream.unread(shortenRequestLine(line, longTarget));
        const bool closeAfterThis = served + 1 == maxRequests || !running();
        bool closedByPeer = false;
        ok = process_request(stream, closeAfterThis, closedByPeer, [&](httplib::Request& request) {
            if (!longTarget.empty()) request.target = longTarget;
        });
        if (!ok || closedByPeer) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace server
