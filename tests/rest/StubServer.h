// A loopback HTTP server for the REST client's tests: it records every request
// as it arrived (method, raw target, headers, body, the client's port) and
// answers with whatever the test's handler writes.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent, still percent-encoded
    httplib::Headers headers;
    std::string body;
    int remotePort = -1;

    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const;
};

class StubServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    StubServer();
    ~StubServer();

    int port() const { return port_; }
    // Answers every request with this handler (default: 200 and {"result":[]}).
    void setHandler(Handler handler);
    // Answers every request with this status, JSON body and extra headers.
    void reply(int status, std::string body, httplib::Headers headers = {});

    std::vector<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    // TCP connections that carried requests, told apart by the client's port.
    std::size_t connectionCount() const;

    // For handlers that must not answer: waits until release() or the stub goes.
    void blockUntilReleased();
    void release();

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
};

// A loopback port on which nothing listens.
int closedPort();
