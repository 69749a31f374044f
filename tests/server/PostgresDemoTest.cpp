// The demo data in PostgreSQL: written once into an empty schema, never over
// existing tables, readable but not writable by the read-only role.
#include "DatabaseError.h"
#include "DemoDatabaseWriter.h"
#include "PgConnection.h"
#include "PgTestSchema.h"

#include <gtest/gtest.h>

using testsupport::PgTestSchema;

namespace {

class PostgresDemo : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
        schema = std::make_unique<PgTestSchema>();
    }

    static server::demo::DemoOptions options() {
        server::demo::DemoOptions demo;
        demo.companies = 3;
        demo.docsPerMonth = 5;
        demo.referenceDate = std::chrono::year{2025} / std::chrono::June / 1;
        return demo;
    }

    // Counts through the read-only role, so each check also proves that role can read the table.
    // The name is double-quoted, which keeps mixed-case names such as QZT_SADu as written, and the
    // count comes back as text, hence the std::to_string on the other side.
    std::string count(const std::string& table) {
        server::PgConnection reader(schema->readOnlyUri());
        return reader.column("SELECT count(*) FROM \"" + table + "\"").at(0);
    }

    std::unique_ptr<PgTestSchema> schema;
};

TEST_F(PostgresDemo, WritesTheSameRowsAsIntoSqlite) {
    const auto summary = server::demo::writeDemoDatabase(schema->ownerUri(), options());
    EXPECT_EQ(count("M00"), std::to_string(summary.companies));
    EXPECT_EQ(count("QZT_SADu"), std::to_string(summary.users));
    EXPECT_EQ(count("QZT_SAD"), std::to_string(summary.documents));
    EXPECT_EQ(count("QZT_SADp"), "1");
}

// The second write changes only docsPerMonth. It must throw before touching data, so the document
// count afterwards still equals the first summary's.
TEST_F(PostgresDemo, RefusesExistingTablesAndChangesNothing) {
    const auto summary = server::demo::writeDemoDatabase(schema->ownerUri(), options());
    auto other = options();
    other.docsPerMonth = 9;
    try {
        server::demo::writeDemoDatabase(schema->ownerUri(), other);
        FAIL() << "a second demo database was written over the first";
    } catch (const server::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("exists already"), std::string::npos) << error.what();
    }
    EXPECT_EQ(count("QZT_SAD"), std::to_string(summary.documents));
}

// The role the server reads as may not change anything, even when it leaves
// its read-only default.
TEST_F(PostgresDemo, ReadOnlyRoleCannotWrite) {
    server::demo::writeDemoDatabase(schema->ownerUri(), options());
    server::PgConnection reader(schema->readOnlyUri());
    const char* writes[] = {"DELETE FROM \"QZT_SAD\"", "INSERT INTO \"M00\" (\"M00_FANT\") VALUES ('x')",
                            "DROP TABLE \"M00\"", "CREATE TABLE stolen (a int)",
                            "UPDATE \"QZT_SADp\" SET \"AP_CONTEUDO_INT\" = 99"};
    // Each write is tried on its own and again inside an explicit READ WRITE transaction. The
    // ROLLBACK ends the transaction that the failed BEGIN block leaves open; without it, later
    // statements would be refused because that transaction has been aborted, not because of the
    // role.
    for (const char* write : writes) {
        EXPECT_THROW(reader.execute(write), server::DatabaseError) << write;
        EXPECT_THROW(reader.execute(std::string("BEGIN READ WRITE; ") + write + "; COMMIT"), server::DatabaseError)
            << write;
        reader.execute("ROLLBACK");
    }
    // The single row still being there shows none of the attempts went through.
    EXPECT_EQ(count("QZT_SADp"), "1");
}

TEST(PostgresConnection, UnreachableDatabaseGivesAClearError) {
    try {
        // Port 1 on the loopback address is expected to have no listener. connect_timeout=2 bounds
        // the wait if the attempt hangs instead of being refused.
        server::PgConnection connection("postgresql://nobody@127.0.0.1:1/none?connect_timeout=2");
        FAIL() << "connected to nothing";
    } catch (const server::DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot connect to PostgreSQL"), std::string::npos) << error.what();
    }
}

}  // namespace
