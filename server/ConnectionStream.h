// One accepted HTTP connection as the stream that cpp-httplib reads requests
// from and writes replies to, with a read buffer of its own. The server reads
// each request line itself before the library sees it (LongTargetServer).
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace server {

class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(int socket, std::chrono::microseconds readTimeout, std::chrono::microseconds writeTimeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

    enum class LineStatus { Complete, Closed, TooLong };

    // Reads one line up to and including its "\n". A line longer than
    // `maxBytes` is consumed no further and reported as TooLong.
    LineStatus readLine(std::string& line, std::size_t maxBytes);
    // Consumes the rest of the current line, at most `maxBytes`; false when it did not end.
    bool skipLine(std::size_t maxBytes);
    // Puts bytes back in front of what the stream still holds.
    void unread(std::string_view bytes);
    // Waits for the first byte of a next request: false when the time runs out,
    // the peer closes, or `keepWaiting` says to stop.
    bool waitForData(std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting);

private:
    bool pollFor(short events, std::chrono::microseconds timeout) const;
    ssize_t fill();  // reads more bytes into the buffer: their count, 0 at the end of the stream, -1 on timeout or error

    int socket_;
    std::chrono::microseconds readTimeout_;
    std::chrono::microseconds writeTimeout_;
    std::string buffer_;
    std::size_t position_ = 0;
};

}  // namespace server
