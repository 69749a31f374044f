/*
 * Serves one socket to cpp-httplib through a read buffer of its own. buffer_ holds bytes received,
 * and position_ marks how many of them are consumed. read, readLine and skipLine consume from the
 * buffer and call fill() for more. unread() puts bytes back in front. Every wait goes through poll
 * with the stream's read or write timeout.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace server {

namespace {

// Bytes asked for by each recv.
constexpr std::size_t kChunk = 16384;
// Waiting for a next request is cut into slices so that a stopping server is noticed soon.
constexpr std::chrono::milliseconds kWaitSlice{100};

// For any other address family `ip` becomes empty and `port` keeps its value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

ConnectionStream::ConnectionStream(int socket, std::chrono::microseconds readTimeout,
                                   std::chrono::microseconds writeTimeout)
    : socket_(socket), readTimeout_(readTimeout), writeTimeout_(writeTimeout) {}

bool ConnectionStream::pollFor(short events, std::chrono::microseconds timeout) const {
    pollfd descriptor{socket_, events, 0};
    // poll takes milliseconds, so the timeout is rounded up: 1500 µs waits 2 ms, 1 µs waits 1 ms,
    // and a negative timeout becomes 0, which returns at once.
    const int milliseconds = static_cast<int>(std::max<std::int64_t>((timeout.count() + 999) / 1000, 0));
    while (true) {
        const int ready = ::poll(&descriptor, 1, milliseconds);
        if (ready < 0 && errno == EINTR) continue;
        // A hang-up or error counts as ready, so the next recv or send reports it instead of the
        // caller waiting out the timeout.
        return ready > 0 && (descriptor.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool ConnectionStream::is_readable() const { return position_ < buffer_.size() || pollFor(POLLIN, readTimeout_); }

bool ConnectionStream::is_writable() const { return pollFor(POLLOUT, writeTimeout_); }

ssize_t ConnectionStream::fill() {
    // Once everything is consumed the buffer starts over, so it does not keep growing across
    // requests.
    if (position_ == buffer_.size()) {
        buffer_.clear();
        position_ = 0;
    }
    if (!pollFor(POLLIN, readTimeout_)) return -1;
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    ssize_t received;
    do {
        received = ::recv(socket_, buffer_.data() + old, kChunk, 0);
    } while (received < 0 && errno == EINTR);
    // Trims the buffer to what arrived. On end of stream or an error it goes back to its old size,
    // and fill returns 0 or -1.
    buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(received, 0)));
    return received;
}

// Buffered bytes are returned without waiting, possibly fewer than `size`. Only an empty buffer
// leads to a fill.
ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (position_ == buffer_.size()) {
        const ssize_t received = fill();
        if (received <= 0) return received;
    }
    const std::size_t count = std::min(size, buffer_.size() - position_);
    std::memcpy(ptr, buffer_.data() + position_, count);
    position_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE.
        sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

ConnectionStream::LineStatus ConnectionStream::readLine(std::string& line, std::size_t maxBytes) {
    line.clear();
    while (true) {
        const std::size_t end = buffer_.find('\n', position_);
        const std::size_t available = (end == std::string::npos ? buffer_.size() : end + 1) - position_;
        // The limit includes the "\n": with maxBytes 10, ten characters plus "\n" make 11 and are
        // TooLong. Bytes that would pass the limit stay unconsumed, but earlier pieces are already
        // in `line`.
        if (line.size() + available > maxBytes) return LineStatus::TooLong;
        line.append(buffer_, position_, available);
        position_ += available;
        if (end != std::string::npos) return LineStatus::Complete;
        // A timeout also ends as Closed, leaving a partial line in `line`.
        if (fill() <= 0) return LineStatus::Closed;
    }
}

bool ConnectionStream::skipLine(std::size_t maxBytes) {
    std::size_t skipped = 0;
    // The limit is checked before each scan, so a newline in the last piece read counts even past
    // maxBytes. With maxBytes 100, 90 bytes skipped and a newline 40 bytes into the next piece, it
    // returns true after 131 bytes.
    while (skipped <= maxBytes) {
        const std::size_t end = buffer_.find('\n', position_);
        if (end != std::string::npos) {
            position_ = end + 1;
            return true;
        }
        skipped += buffer_.size() - position_;
        position_ = buffer_.size();
        if (fill() <= 0) return false;
    }
    return false;
}

void ConnectionStream::unread(std::string_view bytes) {
    // The consumed prefix is discarded and replaced, so `bytes` are read before the unconsumed
    // rest.
    buffer_.replace(0, position_, bytes);
    position_ = 0;
}

bool ConnectionStream::waitForData(std::chrono::milliseconds timeout, const std::function<bool()>& keepWaiting) {
    if (position_ < buffer_.size()) return true;
    // The wait is cut into slices: 250 ms becomes 100, 100 and 50. `keepWaiting` is asked before
    // each slice. A peer that closes makes fill() return 0, and so false.
    for (auto waited = std::chrono::milliseconds::zero(); waited < timeout; waited += kWaitSlice) {
        if (!keepWaiting()) return false;
        if (pollFor(POLLIN, std::min(kWaitSlice, timeout - waited))) return fill() > 0;
    }
    return false;
}

}  // namespace server
