// The SQLite backend: opening checks, typing of values by column definitions,
// the time limit on progress, rows handed over as they come, and that nothing can write.
#include "DatabaseError.h"
#include "SqliteBackend.h"
#include "ServerTestDatabase.h"
#include "sql/SqlTranslator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace server;
using wire::Column;
using wire::ColumnKind;

namespace {

// Fixture for the backend tests. SetUp writes a fresh small database into a temporary folder, but
// nothing opens it, so each test calls open() itself and picks its pool size. The opening checks
// at the end can therefore see the constructor's errors.
class DatabaseLayer : public testing::Test {
protected:
    // The row counts checked below depend on what this helper writes: three rows in QZT_SAD and
    // two in M00.
    void SetUp() override { servertest::createSmallCloudDatabase(path_); }

    // Runs raw SQLite text, typed by the caller's column list. The start check is reached only
    // when runSqlite returns. If it throws, the exception goes to the caller first, which lets
    // EXPECT_THROW wrap this helper.
    wire::DataSet query(const std::string& sqlite, std::vector<Column> columns, QueryLimits limits = {}) {
        servertest::CollectingSink sink;
        database_->runSqlite(sqlite, columns, sink, limits);
        EXPECT_EQ(sink.starts, 1);
        return sink.result;
    }
    // Goes through run, which is given no column list, so the result's columns come from the
    // backend. Unlike query, it does not check how many times the result was started.
    wire::DataSet dialect(const std::string& statement) {
        servertest::CollectingSink sink;
        database_->run(statement, sink, {});
        return sink.result;
    }

    // folder_ must stay declared before path_, because path_'s initializer calls folder_.file and
    // members are built in declaration order.
    servertest::TemporaryFolder folder_;
    std::string path_ = folder_.file("cloud.sqlite");
    // Stays empty until open(), so calling query or dialect before open() has no backend to use.
    std::unique_ptr<SqliteBackend> database_;

    // Replaces any backend opened earlier. connections sets the pool size, and the timeout and
    // concurrency tests shrink it on purpose.
    SqliteBackend& open(std::size_t connections = 4) {
        database_ = std::make_unique<SqliteBackend>(path_, connections);
        return *database_;
    }
};

// One typing example: a single-value SELECT, the column definition that types it, and the wire
// value that must come out.
struct TypingCase {
    const char* select;
    Column column;
    wire::Value expected;
};

// Lets gtest name each parameter by its SELECT text and column name instead of dumping raw bytes.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.select << " as " << c.column.name; }

class ValueTyping : public DatabaseLayer, public testing::WithParamInterface<TypingCase> {};

// Besides the converted value, the result's column list must echo the definition it was given,
// unchanged.
TEST_P(ValueTyping, FollowsTheColumnKind) {
    open();
    const wire::DataSet result = query(GetParam().select, {GetParam().column});
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0][0], GetParam().expected) << GetParam().select;
    EXPECT_EQ(result.columns, std::vector<Column>{GetParam().column});
}

// The one-letter names keep the PrintTo output short. The two Text columns differ only in the
// FixedWidth flag.
const Column kInt32{"I", ColumnKind::Int32};
const Column kInt64{"L", ColumnKind::Int64};
const Column kSingle{"S", ColumnKind::Single};
const Column kDouble{"D", ColumnKind::Double};
const Column kText{"T", ColumnKind::Text, 10};
const Column kFixed{"F", ColumnKind::Text, 10, wire::FixedWidth};
const Column kBlob{"B", ColumnKind::Blob};

// Worked cases. '17  ' read as Int32 gives 17, so trailing blanks around a number are accepted.
// 42.0 read as Int64 gives 42, since no fraction is lost. -2147483648 sits exactly on the Int32
// lower bound. A FixedWidth column drops only trailing blanks ('  abc   ' becomes '  abc'), while
// plain Text keeps them. The same bytes give different values as Text and as Blob, because only
// Blob returns them as stored. NULL gives monostate for every kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueTyping,
    testing::Values(TypingCase{"SELECT 42", kInt32, std::int64_t{42}},
                    TypingCase{"SELECT 42.0", kInt64, std::int64_t{42}},
                    TypingCase{"SELECT '17  '", kInt32, std::int64_t{17}},
                    TypingCase{"SELECT -2147483648", kInt32, std::int64_t{-2147483648LL}},
                    TypingCase{"SELECT 5000000000", kInt64, std::int64_t{5000000000LL}},
                    TypingCase{"SELECT 2.5", kSingle, 2.5},
                    TypingCase{"SELECT 3", kDouble, 3.0},
                    TypingCase{"SELECT '0.125'", kDouble, 0.125},
                    TypingCase{"SELECT 'abc   '", kFixed, std::string("abc")},
                    TypingCase{"SELECT '  abc   '", kFixed, std::string("  abc")},
                    TypingCase{"SELECT 'abc   '", kText, std::string("abc   ")},
                    TypingCase{"SELECT 12", kText, std::string("12")},
                    TypingCase{"SELECT 'S' || char(227) || 'o'", kText, std::string("S\xC3\xA3o")},
                    // texts stored in Windows-1252 by other systems arrive as UTF-8
                    TypingCase{"SELECT CAST(x'4A6F73E920' AS TEXT)", kFixed, std::string("Jos\xC3\xA9")},
                    TypingCase{"SELECT CAST(x'80209D' AS TEXT)", kText, std::string("\xE2\x82\xAC \xC2\x9D")},
                    TypingCase{"SELECT x'4A6F73E9'", kText, std::string("Jos\xC3\xA9")},
                    TypingCase{"SELECT x'4A6F73E9'", kBlob, std::string("Jos\xE9")},
                    TypingCase{"SELECT x'00FF0D0A'", kBlob, std::string("\0\xFF\r\n", 4)},
                    TypingCase{"SELECT '<x/>'", kBlob, std::string("<x/>")},
                    TypingCase{"SELECT NULL", kInt32, std::monostate{}},
                    TypingCase{"SELECT NULL", kFixed, std::monostate{}},
                    TypingCase{"SELECT NULL", kBlob, std::monostate{}}));

// A SELECT whose single value cannot be represented in the given column.
struct MismatchCase {
    const char* select;
    Column column;
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.select << " as " << c.column.name; }

class ValueMismatch : public DatabaseLayer, public testing::WithParamInterface<MismatchCase> {};

// Each case would need a guess. 'abc' and '' are not numbers. 2.5 would lose its fraction in
// Int64. 3000000000 is above the Int32 maximum of 2147483647. '1e3x' has trailing characters.
// Blobs are not accepted as numbers.
TEST_P(ValueMismatch, FailsInsteadOfGuessing) {
    open();
    EXPECT_THROW(query(GetParam().select, {GetParam().column}), DatabaseError) << GetParam().select;
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueMismatch,
                         testing::Values(MismatchCase{"SELECT 'abc'", kInt32}, MismatchCase{"SELECT ''", kInt64},
                                         MismatchCase{"SELECT 2.5", kInt64}, MismatchCase{"SELECT 3000000000", kInt32},
                                         MismatchCase{"SELECT '1e3x'", kDouble}, MismatchCase{"SELECT x'01'", kSingle},
                                         MismatchCase{"SELECT x'01'", kInt32}));

// The statement's column count must equal the definition list's length. Two result columns against
// one definition throws.
TEST_F(DatabaseLayer, RefusesAStatementWithAnotherNumberOfColumns) {
    open();
    EXPECT_THROW(query("SELECT 1, 2", {kInt32}), DatabaseError);
}

// Columns are read by position from the backend's own 12. The blob literal gives its length, 17,
// explicitly because of the embedded NUL: 5 for <CFe>, 2 for CR LF, 3 digits, 1 NUL and 6 for
// </CFe>.
TEST_F(DatabaseLayer, ReadsStoredRowsWithTheirBytesAndPaddingRules) {
    open();
    const wire::DataSet result = dialect("SELECT * FROM QZT_SAD where AD_NUMEROCFE='000118'");
    ASSERT_EQ(result.rows.size(), 1u);
    ASSERT_EQ(result.columns.size(), 12u);
    const wire::Row& row = result.rows[0];
    EXPECT_EQ(row[1], wire::Value(std::string("11222333000181")));
    EXPECT_EQ(row[2], wire::Value(std::string("2503")));
    EXPECT_EQ(row[3], wire::Value(7.25));
    EXPECT_EQ(row[5], wire::Value(std::string("<CFe>\r\n118\0</CFe>", 17)));  // blob bytes as stored
    EXPECT_EQ(row[7], wire::Value(std::monostate{}));                          // AD_ID NULL
    EXPECT_EQ(row[8], wire::Value(std::string("000118")));
}

// The recursive CTE has no stop condition, so only the 50 ms limit can end it. With one
// connection, the following count query must run on that same interrupted connection and still get
// 3.
TEST_F(DatabaseLayer, StopsAQueryThatRunsPastItsTimeLimitAndKeepsTheConnectionUsable) {
    open(1);  // one connection: the next query reuses the interrupted one
    QueryLimits limits;
    limits.timeLimit = std::chrono::milliseconds(50);
    EXPECT_THROW(query("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c",
                       {kInt64}, limits),
                 QueryTimeout);
    EXPECT_EQ(query("SELECT count(*) FROM QZT_SAD", {kInt64}).rows.at(0).at(0), wire::Value(std::int64_t{3}));
}

// A sink that takes its time with every row, like a reply to a slow client.
class SlowSink : public servertest::CollectingSink {
public:
    // Sleeps 30 ms per row before passing the row on to the collector.
    void row(const wire::Row& row) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        CollectingSink::row(row);
    }
};

// Ten rows at 30 ms each means about 300 ms spent in the sink, far beyond the 20 ms limit. All ten
// still arrive, so the limit cannot be counting the time spent handing rows over.
TEST_F(DatabaseLayer, TimeSpentDeliveringRowsDoesNotCountAgainstTheLimit) {
    open();
    QueryLimits limits;
    limits.timeLimit = std::chrono::milliseconds(20);
    SlowSink sink;
    database_->runSqlite("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 10) SELECT x FROM c",
                         {kInt64}, sink, limits);
    EXPECT_EQ(sink.result.rows.size(), 10u);
}

// Rows go to the sink as they are typed. '1' and '2' are delivered before 'three' fails to convert
// to Int32, and the result was started exactly once.
TEST_F(DatabaseLayer, DeliversTheRowsBeforeAValueThatCannotBeTypedStopsTheQuery) {
    open();
    servertest::CollectingSink sink;
    EXPECT_THROW(database_->runSqlite("SELECT '1' UNION ALL SELECT '2' UNION ALL SELECT 'three'", {kInt32}, sink, {}),
                 DatabaseError);
    EXPECT_EQ(sink.starts, 1);
    EXPECT_EQ(sink.result.rows.size(), 2u);
}

// Even with no rows, the sink is started once and receives the column list.
TEST_F(DatabaseLayer, StartsTheResultOfAnEmptyQueryWithItsColumns) {
    open();
    servertest::CollectingSink sink;
    database_->runSqlite("SELECT 1 WHERE 0", {kInt32}, sink, {});
    EXPECT_EQ(sink.starts, 1);
    EXPECT_EQ(sink.result.columns, std::vector<Column>{kInt32});
    EXPECT_TRUE(sink.result.rows.empty());
}

// Each parameter is a statement that tries to change the database or lift its read-only setting.
class WriteAttempt : public DatabaseLayer, public testing::WithParamInterface<const char*> {};

// The empty column list is never reached, because the statement must throw first. M00 must still
// hold its two rows afterwards, which covers the case where a SELECT is followed by a DELETE.
TEST_P(WriteAttempt, IsRefusedAndChangesNothing) {
    open();
    EXPECT_THROW(query(GetParam(), {}), DatabaseError) << GetParam();
    EXPECT_EQ(query("SELECT count(*) FROM M00", {kInt64}).rows.at(0).at(0), wire::Value(std::int64_t{2}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteAttempt,
                         testing::Values("INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('x', 'y')",
                                         "DELETE FROM M00", "DROP TABLE M00", "UPDATE M00 SET M00_FANT = 'x'",
                                         "ATTACH DATABASE ':memory:' AS other", "PRAGMA query_only = OFF",
                                         "CREATE TABLE t (x)", "SELECT 1; DELETE FROM M00"));

// Six threads run 40 queries each, 240 in all, against two connections. Each thread adds its own t
// to the count, so answers crossed between threads show up as wrong. The counter is atomic because
// the threads increment it concurrently.
TEST_F(DatabaseLayer, ServesConcurrentQueriesFromASmallPool) {
    open(2);
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const auto result = query("SELECT count(*) + " + std::to_string(t) + " FROM QZT_SAD", {kInt64});
                if (result.rows.at(0).at(0) != wire::Value(std::int64_t{3 + t})) ++wrong;
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST(DatabaseOpening, RefusesMissingFilesForeignFilesAndForeignSchemas) {
    servertest::TemporaryFolder folder;
    // Returns the DatabaseError message, or "opened" when the constructor succeeds.
    const auto messageOf = [](const std::string& path) {
        try {
            SqliteBackend database(path, 1);
        } catch (const DatabaseError& error) {
            return std::string(error.what());
        }
        return std::string("opened");
    };
    EXPECT_NE(messageOf(folder.file("missing.sqlite")).find("does not exist"), std::string::npos);

    std::ofstream(folder.file("text.sqlite")) << "this is not a database, but long enough to look like one..........";
    EXPECT_NE(messageOf(folder.file("text.sqlite")).find("not a readable SQLite database"), std::string::npos);

    { SqliteConnection other(folder.file("other.sqlite"), SqliteConnection::Mode::ReadWriteCreate); other.execute("CREATE TABLE M00 (x)"); }
    EXPECT_NE(messageOf(folder.file("other.sqlite")).find("has no table QZT_SAD"), std::string::npos);

    // This folder is not the fixture's folder, so cloud.sqlite does not exist here until the next
    // line creates it. Once created, the same path opens.
    EXPECT_EQ(messageOf(folder.file("cloud.sqlite")).find("does not exist") != std::string::npos, true);
    servertest::createSmallCloudDatabase(folder.file("cloud.sqlite"));
    EXPECT_EQ(messageOf(folder.file("cloud.sqlite")), "opened");
}

}  // namespace
