#include "PgTestSchema.h"

#include "PgConnection.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>

namespace testsupport {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Unique across the processes of one run and across runs on one cluster.
std::string uniqueName() {
    static std::atomic<int> counter = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return "qzt_test_" + std::to_string(::getpid()) + "_" + std::to_string(now % 1000000007) + "_" +
           std::to_string(counter++);
}

}  // namespace

bool PgTestSchema::available() {
    return !environment("QZT_TEST_PG_URI").empty() && !environment("QZT_TEST_PG_READONLY_URI").empty();
}

std::string PgTestSchema::withSearchPath(const std::string& uri, const std::string& schema) {
    // "-c search_path=<schema>", percent-encoded for the URI.
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

PgTestSchema::PgTestSchema() : name_(uniqueName()) {
    server::PgConnection owner(environment("QZT_TEST_PG_URI"));
    owner.execute("CREATE SCHEMA " + name_);
    ownerUri_ = withSearchPath(environment("QZT_TEST_PG_URI"), name_);
    readOnlyUri_ = withSearchPath(environment("QZT_TEST_PG_READONLY_URI"), name_);
}

PgTestSchema::~PgTestSchema() {
    try {
        server::PgConnection owner(environment("QZT_TEST_PG_URI"));
        owner.execute("DROP SCHEMA IF EXISTS " + name_ + " CASCADE");
    } catch (const std::exception&) {
        // The cluster is gone already; it is thrown away with everything in it.
    }
}

}  // namespace testsupport
