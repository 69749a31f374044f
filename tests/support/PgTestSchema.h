// A fresh PostgreSQL schema on the test cluster for one test process, so that
// tests running in parallel never see each other's tables.
//
//   if (!testsupport::PgTestSchema::available()) GTEST_SKIP() << testsupport::PgTestSchema::kSkipReason;
//   testsupport::PgTestSchema schema;            // CREATE SCHEMA as the owner role
//   server::demo::writeDemoDatabase(schema.ownerUri(), options);
//   server::PgConnection reader(schema.readOnlyUri());
//
// The cluster's URIs come from the environment: QZT_TEST_PG_URI (the owner
// role, which may create) and QZT_TEST_PG_READONLY_URI (the role that may only
// SELECT). scripts/test.sh starts a cluster and sets both.
#pragma once

#include <string>

namespace testsupport {

class PgTestSchema {
public:
    static constexpr const char* kSkipReason =
        "QZT_TEST_PG_URI and QZT_TEST_PG_READONLY_URI are not set: no PostgreSQL test cluster "
        "(scripts/test.sh starts one; or run eval \"$(bash scripts/pg-cluster.sh start)\")";

    // True when both environment variables are set.
    static bool available();

    // Creates the schema; throws std::runtime_error when the cluster is unreachable.
    PgTestSchema();
    // Drops the schema with everything in it.
    ~PgTestSchema();
    PgTestSchema(const PgTestSchema&) = delete;
    PgTestSchema& operator=(const PgTestSchema&) = delete;

    const std::string& name() const { return name_; }
    // The cluster's URIs with this schema as their search path.
    const std::string& ownerUri() const { return ownerUri_; }
    const std::string& readOnlyUri() const { return readOnlyUri_; }

    // `uri` with `schema` as its search path (the libpq "options" parameter).
    static std::string withSearchPath(const std::string& uri, const std::string& schema);

private:
    std::string name_;
    std::string ownerUri_;
    std::string readOnlyUri_;
};

}  // namespace testsupport
