// How the HTTP front serves: threads, bounds and time limits.
#pragma once

#include "QueryLimits.h"

#include <chrono>
#include <cstddef>

namespace server {

struct HttpServerSettings {
    // Threads that run queries (and database connections in the pool).
    std::size_t workerThreads = 8;
    // Threads that accept connections, parse requests and write replies.
    std::size_t ioThreads = 2;
    QueryLimits limits;
    // Longest request line accepted: room for a 1 MiB SQL text even when every
    // byte of it travels percent-encoded. A longer one is answered 414.
    std::size_t maxRequestLine = std::size_t{4} << 20;
    // Open connections at most; one more is answered 503 at once and closed.
    std::size_t maxConnections = 4096;
    // A request whose head has not fully arrived this long after its first byte gets 408.
    std::chrono::milliseconds headTimeout{5000};
    // A keep-alive connection that carries no request for this long is closed.
    std::chrono::milliseconds idleTimeout{120000};
    // A reply whose socket takes no bytes for this long is ended.
    std::chrono::milliseconds writeStallTimeout{60000};
    // After a closing reply the server reads what the client still sends for
    // at most this long, so that the reply is not lost to a connection reset.
    std::chrono::milliseconds lingerTimeout{2000};
};

}  // namespace server
