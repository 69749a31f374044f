// The PostgreSQL backend's own behaviour: the time limit is the engine's, per
// batch of rows; a query stopped half way, by the limit or by its sink, leaves
// the connection ready for the next one; a lost connection fails the query
// that met it and is opened anew.
#include "DatabaseError.h"
#include "DemoDatabaseWriter.h"
#include "PgConnection.h"
#include "PgTestSchema.h"
#include "PostgresBackend.h"
#include "ServerTestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using testsupport::PgTestSchema;

namespace {

const std::vector<wire::Column> kNumberColumn = {{"N", wire::ColumnKind::Int32, 0, wire::ReadOnly}};

class PostgresBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!PgTestSchema::available()) return;
        schema = new PgTestSchema();
        server::demo::DemoOptions options;
        options.companies = 2;
        options.docsPerMonth = 3;
        server::demo::writeDemoDatabase(schema->ownerUri(), options);
    }
    static void TearDownTestSuite() {
        delete schema;
        schema = nullptr;
    }
    void SetUp() override {
        if (!PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
        // Its connections carry the schema's name, so the test can find them.
        backend = std::make_unique<server::PostgresBackend>(
            schema->readOnlyUri() + "&application_name=" + schema->name(), 1);
    }

    std::int64_t countCompanies() {
        servertest::CollectingSink sink;
        backend->run("SELECT COUNT(*) AS N FROM M00", sink, {});
        return std::get<std::int64_t>(sink.result.rows.at(0).at(0));
    }

    static PgTestSchema* schema;
    std::unique_ptr<server::PostgresBackend> backend;
};

PgTestSchema* PostgresBackendTest::schema = nullptr;

TEST_F(PostgresBackendTest, SlowStatementStopsAtTheTimeLimitAndTheConnectionServesOn) {
    servertest::CollectingSink sink;
    server::QueryLimits limits;
    limits.timeLimit = 100ms;
    EXPECT_THROW(backend->runPostgres("SELECT 1 FROM pg_sleep(5)", kNumberColumn, sink, limits), server::QueryTimeout);
    EXPECT_EQ(sink.starts, 0);
    EXPECT_EQ(countCompanies(), 2);
    EXPECT_EQ(backend->openConnections(), 1u);
}

// Time the sink spends (a slow client) falls between fetches and does not count.
TEST_F(PostgresBackendTest, SlowSinkDoesNotCountAgainstTheLimit) {
    struct SlowSink : servertest::CollectingSink {
        void row(const wire::Row& row) override {
            std::this_thread::sleep_for(3ms);
            CollectingSink::row(row);
        }
    } sink;
    server::QueryLimits limits;
    limits.timeLimit = 150ms;  // the 200 rows take 600 ms to hand over
    backend->runPostgres("SELECT g FROM generate_series(1, 200) AS g", kNumberColumn, sink, limits);
    ASSERT_EQ(sink.result.rows.size(), 200u);
    EXPECT_EQ(sink.result.rows.back().at(0), wire::Value(std::int64_t{200}));
}

TEST_F(PostgresBackendTest, SinkThatStopsTheQueryLeavesTheConnectionReady) {
    struct StoppingSink : servertest::CollectingSink {
        void row(const wire::Row& row) override {
            if (result.rows.size() == 70) throw std::runtime_error("the client went away");
            CollectingSink::row(row);
        }
    } sink;
    EXPECT_THROW(backend->runPostgres("SELECT g FROM generate_series(1, 100000) AS g", kNumberColumn, sink, {}),
                 std::runtime_error);
    EXPECT_EQ(countCompanies(), 2);
    EXPECT_EQ(backend->openConnections(), 1u);
}

TEST_F(PostgresBackendTest, LostConnectionFailsOneQueryAndIsOpenedAnew) {
    EXPECT_EQ(countCompanies(), 2);
    server::PgConnection owner(schema->ownerUri());
    const auto cut = owner.column("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
                                  schema->name() + "'");
    ASSERT_FALSE(cut.empty()) << "no server connection to cut";
    std::this_thread::sleep_for(100ms);  // the terminated session is gone
    try {
        countCompanies();
        ADD_FAILURE() << "a query on a cut connection answered";
    } catch (const server::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("lost"), std::string::npos) << error.what();
    }
    EXPECT_EQ(countCompanies(), 2);
    EXPECT_EQ(backend->openConnections(), 1u);
}

TEST_F(PostgresBackendTest, StartsOnlyOnADatabaseWithTheCloudTables) {
    PgTestSchema empty;
    try {
        server::PostgresBackend other(empty.readOnlyUri(), 1);
        FAIL() << "a backend started without the cloud tables";
    } catch (const server::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("has no table QZT_SAD"), std::string::npos) << error.what();
    }
}

}  // namespace
