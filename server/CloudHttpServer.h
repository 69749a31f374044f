// The HTTP front of the cloud application server: DataSnap REST paths on a
// cpp-httplib server, one worker thread and one database connection per
// concurrent request, session ids in the Pragma header.
#pragma once

#include "LongTargetServer.h"
#include "QueryLimits.h"
#include "ReadOnlyDatabase.h"
#include "SelectCloudService.h"
#include "SessionRegistry.h"

#include <cstddef>
#include <string>

namespace server {

struct HttpServerSettings {
    std::string databasePath;
    std::size_t workerThreads = 8;
    QueryLimits limits;
    // Longest request line accepted: room for a 1 MiB SQL text even when every
    // byte of it travels percent-encoded.
    std::size_t maxRequestLine = std::size_t{4} << 20;
    std::size_t maxRequestsPerConnection = 1000;
};

class CloudHttpServer {
public:
    // Opens the database (throws DatabaseError with a message for the operator).
    explicit CloudHttpServer(const HttpServerSettings& settings);

    // Binds to the address and port (0 picks a free port); returns the bound
    // port. Throws std::runtime_error when binding fails.
    int bind(const std::string& address, int port);
    // Serves until stop() is called from another thread; false when listening failed.
    bool run();
    void stop();

private:
    void serve(const httplib::Request& request, httplib::Response& response);

    ReadOnlyDatabase database_;
    SelectCloudService service_;
    SessionRegistry sessions_;
    LongTargetServer http_;
};

}  // namespace server
