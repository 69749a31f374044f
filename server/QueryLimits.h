// Bounds that keep one query from monopolising the server.
#pragma once

#include <chrono>

namespace server {

struct QueryLimits {
    // A query that produces no row for this long is stopped: before the reply
    // has started it is answered with an error, afterwards the reply is cut off.
    // Time spent waiting for a slow client to read does not count.
    std::chrono::milliseconds timeLimit{10000};
};

}  // namespace server
