// Blocking HTTP/1.1 client on one libcurl easy handle. The handle, and with it
// the open connection, is kept between requests so that the server's
// keep-alive is used: many requests, one TCP connection.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rest {

struct HttpRequest {
    std::string method;                // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers;  // "Name: value", sent in this order
    std::string body;                  // sent for POST
};

struct HttpReply {
    int status = 0;
    std::string statusText;  // reason phrase of the status line
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // empty when a body sink took the body

    // Value of the first header with that name (case-insensitive), or nullptr.
    const std::string* header(std::string_view name) const;
};

struct HttpLimits {
    // Longest wait for the connection; <= 0 leaves libcurl's own bound.
    int connectTimeoutMs = 60000;
    // Longest silence once connected: no byte sent or received for this long
    // ends the request. Not a bound on the whole transfer; <= 0 means none.
    int readTimeoutMs = 60000;
    // Larger reply bodies (announced or received) are refused; 0 means no bound.
    std::size_t maxBodyBytes = std::size_t{64} << 20;
};

// Receives a reply's body piece by piece as it arrives; `head` holds the status
// and the headers. Whatever it throws ends the transfer and leaves send().
using BodySink = std::function<void(const HttpReply& head, std::string_view bytes)>;

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and returns the reply, whatever its status. With a sink
    // the body goes to it instead of into the reply. Raises
    // ENetHTTPClientException when no complete reply arrives.
    HttpReply send(const HttpRequest& request, const HttpLimits& limits, const BodySink& sink = {});

private:
    struct Transfer;

    void prepare(const HttpRequest& request, const HttpLimits& limits, Transfer& transfer,
                 void* headerList);
    [[noreturn]] void fail(int code, const Transfer& transfer, const HttpLimits& limits) const;

    void* handle_ = nullptr;  // CURL*
    char errorBuffer_[256] = {};
};

}  // namespace rest
