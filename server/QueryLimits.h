// Bounds that keep one query from monopolising the server.
#pragma once

#include <chrono>
#include <cstddef>

namespace server {

struct QueryLimits {
    // A query still running after this time is stopped and answered with an error.
    std::chrono::milliseconds timeLimit{10000};
    // A result whose values add up to more than this is refused with an error
    // rather than encoded (its reply would be several times this size in memory).
    std::size_t maxResultBytes = std::size_t{256} << 20;
};

}  // namespace server
