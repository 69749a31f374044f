/*
 * Turns the argument list into ServerOptions in two passes. First, each argument other than --help
 * or -h takes the next one as its value and is checked on its own. Then rules across options
 * separate serving a database (--db) from writing a demo one (--make-demo-db). Any breach throws
 * UsageError.
 */
#include "ServerOptions.h"

#include <charconv>

namespace server {

namespace {

// The whole text must be consumed, and from_chars accepts no '+' sign, no leading blanks and, for
// unsigned types, no '-'. So "8080x", " 80" and "-1" for --seed all fail, as does a value outside
// min..max, such as port 70000, or one that overflows Number.
template <typename Number>
Number parseNumber(const std::string& option, const std::string& text, Number min, Number max) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw UsageError(option + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    return value;
}

}  // namespace

const char* ServerOptions::usage() {
    return "usage: qzt-cloud-server --db PATH|URI [--bind ADDR] [--port N] [--max-connections N]\n"
           "       qzt-cloud-server --make-demo-db PATH|URI [--companies N] [--docs-per-month M] [--seed S]\n"
           "\n"
           "  --db PATH           SQLite database to serve (opened read-only; must exist)\n"
           "  --db URI            PostgreSQL database to serve, as a libpq connection URI\n"
           "                      (postgresql://user@host:port/dbname)\n"
           "  --bind ADDR         address to listen on (default 127.0.0.1)\n"
           "  --port N            port to listen on (default 8080; 0 picks a free port)\n"
           "  --max-connections N open connections at most; more are answered 503 (default 4096)\n"
           "  --make-demo-db PATH write a new demo database to PATH and exit\n"
           "  --make-demo-db URI  create the cloud tables in that PostgreSQL database, fill them\n"
           "                      with the demo data and exit\n"
           "  --companies N       demo companies (default 6)\n"
           "  --docs-per-month M  documents per company and month (default 40)\n"
           "  --seed S            seed of the demo data (default 1)\n";
}

ServerOptions ServerOptions::parse(const std::vector<std::string>& arguments) {
    ServerOptions options;
    bool portGiven = false, bindGiven = false, connectionsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // --help takes no value and does not end the loop, so later arguments are still parsed and
        // can still throw.
        if (option == "--help" || option == "-h") {
            options.help = true;
            continue;
        }
        // Reached for a last argument that has no value after it: a word starting with "--" is
        // told it needs a value, and anything else is an unknown argument. An unknown option that
        // does have a following argument consumes it and is reported in the final else branch.
        if (i + 1 >= arguments.size()) throw UsageError(option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument \"" + option + "\"");
        const std::string& value = arguments[++i];
        if (option == "--bind") {
            if (value.empty()) throw UsageError("--bind needs an address");
            // Repeating an option keeps the last value.
            options.bindAddress = value;
            bindGiven = true;
        } else if (option == "--port") {
            options.port = parseNumber<int>(option, value, 0, 65535);
            portGiven = true;
        } else if (option == "--max-connections") {
            options.maxConnections = parseNumber<std::size_t>(option, value, 1, 1000000);
            connectionsGiven = true;
        } else if (option == "--db") {
            options.databasePath = value;
        } else if (option == "--make-demo-db") {
            options.demoDatabasePath = value;
        } else if (option == "--companies") {
            options.companies = parseNumber<int>(option, value, 1, 10000);
        } else if (option == "--docs-per-month") {
            options.docsPerMonth = parseNumber<int>(option, value, 1, 100000);
        } else if (option == "--seed") {
            options.seed = parseNumber<std::uint64_t>(option, value, 0, UINT64_MAX);
        } else {
            throw UsageError("unknown option \"" + option + "\"");
        }
    }
    // With help set, the cross-option rules below are skipped.
    if (options.help) return options;
    const bool demo = !options.demoDatabasePath.empty();
    if (demo && (!options.databasePath.empty() || portGiven || bindGiven || connectionsGiven))
        throw UsageError("--make-demo-db writes a database and exits; it takes no --db, --bind, --port or --max-connections");
    // An optional counts as given once it is set, whatever its value, so "--seed 0" without
    // --make-demo-db is rejected too.
    if (!demo && (options.companies || options.docsPerMonth || options.seed))
        throw UsageError("--companies, --docs-per-month and --seed go with --make-demo-db");
    // An empty --db value also lands here, and an empty --make-demo-db value leaves demo mode off.
    if (!demo && options.databasePath.empty()) throw UsageError("--db PATH is required");
    return options;
}

}  // namespace server
