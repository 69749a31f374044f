// Command line of qzt-cloud-server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 8080;
    std::string databasePath;  // --db
    std::size_t maxConnections = 4096;  // --max-connections: open connections at most

    std::string demoDatabasePath;  // --make-demo-db: write a demo database and exit
    std::optional<int> companies;
    std::optional<int> docsPerMonth;
    std::optional<std::uint64_t> seed;

    bool help = false;

    // Throws UsageError with a message naming the offending argument.
    static ServerOptions parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

}  // namespace server
