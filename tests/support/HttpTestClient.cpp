/*
 * Implements a blocking HTTP/1.1 client on loopback and a few helpers that build and parse
 * SelectCloud requests. `exchange` is the single path for every request: it reconnects when
 * `closed_` is set, sends the bytes with `sendAll`, then `readReply` parses one reply from
 * `buffer_`. `buffer_` holds bytes received but not yet consumed, so anything read past one reply
 * is kept for the next one on the same connection. `closed_` is set when a body is read to the end
 * of the connection or the reply says "Connection: close". That makes the next `exchange` open a
 * new socket, which `connections_` counts. Every failure while connecting, sending or reading is
 * thrown as `std::runtime_error`.
 */
#include "HttpTestClient.h"

#include "WireCodec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Long enough for sanitizer builds; only keeps a dead server from hanging a test.
constexpr int kSocketTimeoutSeconds = 120;

// Compares ASCII letters without regard to case. The cast to unsigned char keeps `tolower` defined
// for bytes above 0x7F.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Strips spaces and tabs on both ends, and also a trailing CR.
std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

// The first matching header wins. A missing header and one with an empty value both give "".
std::string HttpReply::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (sameName(key, name)) return value;
    return {};
}

HttpConnection::HttpConnection(int port) : port_(port) { connect(); }

// Closes any previous socket and drops its unread bytes, which belonged to the old connection.
// `connections_` is counted before the attempt, so a failed connect is counted too.
void HttpConnection::connect() {
    if (socket_ >= 0) ::close(socket_);
    buffer_.clear();
    closed_ = false;
    ++connections_;
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ < 0) throw std::runtime_error("socket failed");
    // With these timeouts a stalled `recv` or `send` fails after 120 seconds: `fill` then returns
    // false and `sendAll` throws.
    timeval timeout{kSocketTimeoutSeconds, 0};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const int noDelay = 1;
    // Disables Nagle's algorithm so a small request is sent at once.
    setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // `errno` is read before `close`, which may change it.
        const std::string reason = std::strerror(errno);
        ::close(socket_);
        socket_ = -1;
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port_) + ": " + reason);
    }
}

HttpConnection::~HttpConnection() {
    if (socket_ >= 0) ::close(socket_);
}

void HttpConnection::sendAll(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // `MSG_NOSIGNAL` makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE; any result of 0 or less throws.
        const ssize_t n = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("sending the request failed: " + std::string(std::strerror(errno)));
        sent += static_cast<std::size_t>(n);
    }
}

// Appends one `recv` of at most 64 KiB to `buffer_`. Returns false on end of connection, on error
// or on timeout.
bool HttpConnection::fill() {
    char chunk[65536];
    const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
}

// Waits until a blank line ends the header, then keeps any bytes after it in `buffer_` as the
// start of the body.
HttpReply HttpConnection::readReply() {
    std::size_t headerEnd;
    while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
        if (!fill()) throw std::runtime_error("the connection closed before a complete reply header");
    HttpReply reply;
    const std::string head = buffer_.substr(0, headerEnd);
    buffer_.erase(0, headerEnd + 4);
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    // The status code is the three characters at offset 9: "HTTP/1.1 200 OK" gives "200".
    // "HTTP/1.1 200" is exactly 12 bytes, the shortest line that holds them, and `stoi` throws if
    // they are not a number.
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) throw std::runtime_error("bad status line: " + statusLine);
    reply.status = std::stoi(statusLine.substr(9, 3));
    // Header lines follow the status line. A line without a colon is skipped, and repeated names
    // are kept in order.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) reply.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    // Content-Length is used before chunked encoding. `stoull` throws on a value that does not
    // start with a number.
    const std::string length = reply.header("Content-Length");
    if (!length.empty()) {
        const std::size_t size = std::stoull(length);
        while (buffer_.size() < size)
            if (!fill()) throw std::runtime_error("the connection closed inside a reply body");
        reply.body = buffer_.substr(0, size);
        buffer_.erase(0, size);
    } else if (sameName(reply.header("Transfer-Encoding"), "chunked")) {
        reply.body = readChunkedBody();
    } else {
        // Without a length or chunking, the body runs to the end of the connection, so the
        // connection is marked closed.
        while (fill()) {
        }
        reply.body = std::move(buffer_);
        buffer_.clear();
        closed_ = true;
    }
    // "Connection: close" makes the next request reconnect even after a body read by length.
    if (sameName(reply.header("Connection"), "close")) closed_ = true;
    return reply;
}

// Returns bytes up to the next CR LF and consumes the CR LF as well; throws if the connection ends
// first.
std::string HttpConnection::readLine() {
    std::size_t end;
    while ((end = buffer_.find("\r\n")) == std::string::npos)
        if (!fill()) throw std::runtime_error("the connection closed inside a reply body");
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    return line;
}

std::string HttpConnection::readChunkedBody() {
    std::string body;
    while (true) {
        const std::string sizeLine = readLine();
        std::size_t size = 0;
        try {
            // Parses the size as hexadecimal. `stoull` stops at the first non-hex character, so
            // "1a;x" gives 26.
            size = std::stoull(sizeLine, nullptr, 16);
        } catch (const std::exception&) {
            throw std::runtime_error("bad chunk size line: " + sizeLine.substr(0, 40));
        }
        // Waits for the chunk data plus its closing CR LF: for "1a" that is 28 bytes. The last
        // chunk, of size 0, needs just the 2-byte CR LF that ends the body.
        while (buffer_.size() < size + 2)
            if (!fill()) throw std::runtime_error("the connection closed inside a reply body");
        if (buffer_.compare(size, 2, "\r\n") != 0) throw std::runtime_error("a chunk does not end with CR LF");
        body.append(buffer_, 0, size);
        buffer_.erase(0, size + 2);
        if (size == 0) return body;  // the last chunk (no trailer fields are sent)
    }
}

HttpReply HttpConnection::request(const std::string& method, const std::string& target, const HeaderList& headers,
                                  const std::string& body) {
    // Host and Accept are always sent first, and caller headers are added after them unchecked.
    // Content-Length is added only for a non-empty body.
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/JSON\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return exchange(text + "\r\n" + body);
}

HttpReply HttpConnection::get(const std::string& target, const HeaderList& headers) {
    return request("GET", target, headers);
}

HttpReply HttpConnection::exchange(const std::string& rawRequest) {
    if (closed_) connect();
    sendAll(rawRequest);
    return readReply();
}

// The connection is closed by its destructor when the function returns.
HttpReply httpGet(int port, const std::string& target, const HeaderList& headers) {
    HttpConnection connection(port);
    return connection.get(target, headers);
}

// Bytes outside the printable ASCII range 0x21..0x7E, and the listed punctuation, become %XX with
// uppercase hex: "SELECT * FROM M00" becomes "SELECT%20*%20FROM%20M00", and a '.' becomes %2E.
std::string encodeSqlText(std::string_view sql) {
    static constexpr std::string_view kEscaped = "#%./:?\\^`{|}";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char byte : sql) {
        if (byte < 0x21 || byte > 0x7E || kEscaped.find(static_cast<char>(byte)) != std::string_view::npos) {
            encoded += '%';
            // The high four bits choose the first hex digit and the low four bits the second.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        } else {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

std::string selectCloudTarget(std::string_view sql) {
    return "/datasnap/rest/TServerMethods1/SelectCloud/" + encodeSqlText(sql) + "/";
}

// `at` throws if "result" is missing, and the check requires exactly one element, which must be
// the data-set list.
std::vector<wire::DataSet> resultDataSets(const std::string& body) {
    const auto reply = nlohmann::ordered_json::parse(body);
    const auto& result = reply.at("result");
    if (!result.is_array() || result.size() != 1) throw std::runtime_error("the reply's result is not an array of one list");
    return wire::dataSetListFromJson(result.at(0));
}

}  // namespace testsupport
