// A tiny blocking HTTP/1.1 client for tests against the cloud server on
// loopback. Unlike general clients it sends the request target exactly as
// given (no re-encoding), so tests control every byte of the SQL segment.
#pragma once

#include "DataSet.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;
    HeaderList headers;
    std::string body;

    // Value of the first header of that name (ASCII case ignored), or empty.
    std::string header(std::string_view name) const;
};

// One connection to 127.0.0.1:port that can carry several requests (keep-alive);
// when the server closed it after a reply, the next request opens a new one.
// Reads bodies by Content-Length, chunked, or up to the end of the connection.
// Throws std::runtime_error when connecting, sending or reading fails, and
// for a chunked body cut off before its last chunk.
class HttpConnection {
public:
    explicit HttpConnection(int port);
    ~HttpConnection();
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    HttpReply get(const std::string& target, const HeaderList& headers = {});
    // Sends any method; `body` goes with a Content-Length when not empty.
    HttpReply request(const std::string& method, const std::string& target, const HeaderList& headers = {},
                      const std::string& body = {});
    // Sends raw bytes and reads one reply (for malformed requests).
    HttpReply exchange(const std::string& rawRequest);
    // True when the server closed the connection after the last reply.
    bool closedByServer() const { return closed_; }
    // Connections opened so far (1 as long as the server kept the first one).
    int connectionsOpened() const { return connections_; }

private:
    void connect();
    void sendAll(const std::string& bytes);
    HttpReply readReply();
    std::string readLine();
    // The body of a chunked reply; throws when the connection ends before its last chunk.
    std::string readChunkedBody();
    bool fill();

    int port_;
    int socket_ = -1;
    int connections_ = 0;
    std::string buffer_;
    bool closed_ = false;
};

// One GET on a new connection.
HttpReply httpGet(int port, const std::string& target, const HeaderList& headers = {});

// The SQL text percent-encoded as the client encodes it: UTF-8 bytes below 0x21
// or above 0x7E and the characters # % . / : ? \ ^ ` { | } become %XX.
std::string encodeSqlText(std::string_view sql);
// "/datasnap/rest/TServerMethods1/SelectCloud/" + encodeSqlText(sql) + "/"
std::string selectCloudTarget(std::string_view sql);
// The data sets of a {"result":[<data-set list>]} reply body.
std::vector<wire::DataSet> resultDataSets(const std::string& body);

}  // namespace testsupport
