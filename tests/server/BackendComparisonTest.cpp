// Every statement the client sends, and the dialect's own cases, run through
// the SQLite and the PostgreSQL backend on the same data: the two data sets,
// encoded for the wire, must be the same bytes. PostgreSQL is read as the role
// that may only SELECT.
#include "DemoDatabaseWriter.h"
#include "DemoGenerator.h"
#include "PgConnection.h"
#include "PgRowReader.h"
#include "PgTestSchema.h"
#include "DatabaseError.h"
#include "PostgresBackend.h"
#include "ServerTestDatabase.h"
#include "SqliteBackend.h"
#include "SqlTranslator.h"
#include "SqliteConnection.h"
#include "WireCodec.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <variant>

namespace fs = std::filesystem;
using server::demo::DemoOptions;
using testsupport::PgTestSchema;

namespace {

// A readable account of the first difference between two data sets.
std::string firstDifference(const wire::DataSet& a, const wire::DataSet& b) {
    // Checks go from coarse to fine. The cell loop uses a's sizes for both sets, which the column
    // and row checks above have made equal.
    if (a.columns != b.columns) return "the columns differ";
    if (a.rows.size() != b.rows.size())
        return "SQLite has " + std::to_string(a.rows.size()) + " rows, PostgreSQL " + std::to_string(b.rows.size());
    // Renders a cell for the message and cuts text at 80 characters. Any alternative other than
    // integer, real or text prints as NULL.
    auto show = [](const wire::Value& value) -> std::string {
        if (const auto* integer = std::get_if<std::int64_t>(&value)) return std::to_string(*integer);
        if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
        if (const auto* text = std::get_if<std::string>(&value)) return "'" + text->substr(0, 80) + "'";
        return "NULL";
    };
    for (std::size_t r = 0; r < a.rows.size(); ++r)
        for (std::size_t c = 0; c < a.columns.size(); ++c)
            if (a.rows[r][c] != b.rows[r][c])
                return "row " + std::to_string(r) + ", column " + a.columns[c].name + ": SQLite " + show(a.rows[r][c]) +
                       ", PostgreSQL " + show(b.rows[r][c]);
    // Reached when every cell compares equal and yet the encoded bytes differ.
    return "the encodings differ";
}

// The same data in a SQLite file and in a PostgreSQL schema of its own.
class TwoBackends {
public:
    // schema_ is declared before folder_, so it already exists when its name is used here, and
    // each schema gets its own folder. Reordering the members would break this.
    TwoBackends() : folder_(fs::temp_directory_path() / ("qzt-backends-" + schema_.name())) {
        fs::create_directories(folder_);
    }
    // Closes the SQLite backend before removing the folder that holds its file. Errors from the
    // removal are ignored.
    ~TwoBackends() {
        sqlite_.reset();
        reader_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string sqlitePath() const { return (folder_ / "cloud.db").string(); }
    const PgTestSchema& schema() const { return schema_; }

    // Opens both for reading, once the data is in.
    void open() {
        // PostgreSQL is opened with the read-only role's URI. So is the separate reader
        // connection, which the plan test uses for settings and EXPLAIN.
        sqlite_ = std::make_unique<server::SqliteBackend>(sqlitePath(), 1);
        postgres_ = std::make_unique<server::PostgresBackend>(schema_.readOnlyUri(), 1);
        reader_ = std::make_unique<server::PgConnection>(schema_.readOnlyUri());
    }

    // Runs `statement` on both and checks that the encoded replies are equal,
    // or that both fail with the same message. Returns the SQLite data set.
    wire::DataSet expectSameReply(const std::string& statement) {
        // Both backends always run, even when one fails, so their errors and partial data sets can
        // be compared.
        const auto [fromSqlite, sqliteError] = run(*sqlite_, statement);
        const auto [fromPostgres, postgresError] = run(*postgres_, statement);
        // Both messages are empty on success, so a failure on only one side shows up here.
        EXPECT_EQ(sqliteError, postgresError) << statement;
        // Comparing the binary encoding catches differences in value types and column metadata,
        // not just in printed text. On failure the message adds the first differing cell and the
        // PostgreSQL translation.
        EXPECT_TRUE(wire::encodeBinary(fromSqlite) == wire::encodeBinary(fromPostgres))
            << statement << "\n" << firstDifference(fromSqlite, fromPostgres) << "\nPostgreSQL: "
            << sql::translateSelect(statement, sql::Schema::cloud(), sql::SqlEngine::Postgres).postgres;
        return fromSqlite;
    }

    server::PgConnection& reader() { return *reader_; }

private:
    PgTestSchema schema_;
    fs::path folder_;
    // Gathers the reply in a sink. A DatabaseError becomes its message, paired with whatever the
    // sink had collected. Other exceptions are not caught here.
    static std::pair<wire::DataSet, std::string> run(server::QueryBackend& backend, const std::string& statement) {
        servertest::CollectingSink sink;
        try {
            backend.run(statement, sink, {});
        } catch (const server::DatabaseError& error) {
            return {sink.result, error.what()};
        }
        // On success the sink must have seen exactly one start of a data set.
        EXPECT_EQ(sink.starts, 1) << statement;
        return {sink.result, ""};
    }

    std::unique_ptr<server::SqliteBackend> sqlite_;
    std::unique_ptr<server::PostgresBackend> postgres_;
    std::unique_ptr<server::PgConnection> reader_;
};

// ---------------------------------------------------------------------------
// The client's statements on the generated demo data.

DemoOptions demoOptions() {
    // The database writers and every DemoGenerator in this file use these options, so the
    // companies and months the tests list match the written data.
    DemoOptions options;
    options.companies = 6;
    options.docsPerMonth = 25;
    options.seed = 77;
    options.referenceDate = std::chrono::year{2025} / std::chrono::December / 10;
    return options;
}

struct ClientCase {
    // The implicit conversion from a string lets plain literals default to expecting rows. Pass
    // false for a statement that should find none.
    ClientCase(const char* text, bool rows = true) : statement(text), findsRows(rows) {}
    const char* statement;
    bool findsRows;  // in some company and month of the demo data
};

// Makes gtest print the statement in failure output.
void PrintTo(const ClientCase& c, std::ostream* os) { *os << c.statement; }

class ClientStatementsOnBothBackends : public ::testing::TestWithParam<ClientCase> {
protected:
    // Runs once for the whole suite and fills both stores with the same demo data. PostgreSQL is
    // written through the owner role, because the reading role may only SELECT. Without a server,
    // backends stays null and SetUp skips every test before it is used.
    static void SetUpTestSuite() {
        if (!PgTestSchema::available()) return;
        backends = new TwoBackends();
        server::demo::writeDemoDatabase(backends->sqlitePath(), demoOptions());
        server::demo::writeDemoDatabase(backends->schema().ownerUri(), demoOptions());
        backends->open();
    }
    static void TearDownTestSuite() {
        // Deleting closes both backends and removes the SQLite folder. When setup was skipped,
        // backends is null and the delete does nothing.
        delete backends;
        backends = nullptr;
    }
    void SetUp() override {
        if (!PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
    }

    // `text` with {CNPJ}, {MONTH}, {LIST} and {EMAIL} filled in.
    static std::string filled(std::string text, const std::string& cnpj, const std::string& month) {
        // {LIST} becomes 'xx' followed by every generated company's CNPJ, each quoted, so the IN
        // list always holds one value that matches nothing.
        const server::demo::DemoGenerator generator(demoOptions());
        std::string list = "'xx'";
        for (const auto& company : generator.companies()) list += ",'" + company.issuer.cnpj + "'";
        const std::pair<std::string, std::string> fields[] = {
            {"{CNPJ}", cnpj}, {"{MONTH}", month}, {"{LIST}", list}, {"{EMAIL}", server::demo::kDemoUserEmail}};
        for (const auto& [key, value] : fields)
            for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        return text;
    }

    // Shared by the tests of this suite and of PostgresPlans, which inherits it. SetUpTestSuite
    // sets it and TearDownTestSuite clears it.
    static TwoBackends* backends;
};

TwoBackends* ClientStatementsOnBothBackends::backends = nullptr;

// Each statement runs for every company (also the one the register lacks) and
// every month with documents, plus a month without any.
TEST_P(ClientStatementsOnBothBackends, GiveTheSameReply) {
    const server::demo::DemoGenerator generator(demoOptions());
    std::vector<std::string> months = generator.months();
    months.push_back("2401");
    // Rows are summed over every company and month pair. The final check asks only whether any
    // pair found rows.
    std::size_t rows = 0;
    for (const auto& company : generator.companies())
        for (const std::string& month : months)
            rows += backends->expectSameReply(filled(GetParam().statement, company.issuer.cnpj, month)).rows.size();
    // findsRows describes the whole run: false means that no pair returned a row.
    EXPECT_EQ(rows > 0, GetParam().findsRows) << GetParam().statement;
}

// Values<ClientCase> converts each literal through the implicit constructor, so only the TOP 10
// case spells out false.
INSTANTIATE_TEST_SUITE_P(
    TheClientSends, ClientStatementsOnBothBackends,
    ::testing::Values<ClientCase>(
        "SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'",
        "SELECT AD_CNPJ AS AU_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_CNPJ",
        "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='{EMAIL}'",
        "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN({LIST})  GROUP BY M00_FANT,M00_CNPJ",
        "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}'",
        "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}'",
        "SELECT * FROM QZT_SAD where  AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}' order by CAST(AD_NUMEROCFE AS INT)",
        ClientCase{"SELECT TOP 10 * FROM QZT_SAD where (AD_NUMEROCFE IS NULL OR AD_NUMEROCFE='') AND AD_NUMERO "
                   "LIKE 'CFe%'  ORDER BY AD_NUMERO ",
                   false},
        // Whole tables, and groupings the client does not send but an operator might.
        "SELECT * FROM QZT_SAD", "SELECT * FROM M00", "SELECT * FROM QZT_SADu", "SELECT * FROM QZT_SADp",
        "SELECT AD_DATA, AD_TIPO, COUNT(*) AS Q FROM QZT_SAD GROUP BY AD_DATA, AD_TIPO",
        "SELECT AD_SERIE, COUNT(*) AS Q FROM QZT_SAD WHERE AD_CNPJ='{CNPJ}' GROUP BY AD_SERIE ORDER BY Q DESC",
        "SELECT TOP 5 LANC, AD_VALOR, CAST(AD_VALOR AS INT) AS V FROM QZT_SAD WHERE AD_DATA='{MONTH}' "
        "ORDER BY AD_VALOR DESC"));

// The month statements go through the (CNPJ, month) index, and the other
// lookups through theirs: the emitted comparisons are the indexed forms.
struct PlanCase {
    // A statement with placeholders, filled in the same way as the client cases.
    const char* statement;
    // The index name that must appear in the EXPLAIN output.
    const char* index;
};

// Inherits the static setup, so this suite writes and opens its own copy of the demo data through
// the shared backends pointer.
class PostgresPlans : public ClientStatementsOnBothBackends {};

TEST_F(PostgresPlans, LookupsUseTheirIndex) {
    const PlanCase cases[] = {
        {"SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}'",
         "IX_QZT_SAD_CNPJ_DATA"},
        {"SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}'",
         "IX_QZT_SAD_CNPJ_DATA"},
        {"SELECT * FROM QZT_SAD where  AD_CNPJ='{CNPJ}' AND AD_DATA='{MONTH}' order by CAST(AD_NUMEROCFE AS INT)",
         "IX_QZT_SAD_CNPJ_DATA"},
        {"SELECT * FROM QZT_SADu WHERE AU_EMAIL ='{EMAIL}'", "IX_QZT_SADu_EMAIL"},
        {"SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN({LIST})  GROUP BY M00_FANT,M00_CNPJ", "IX_M00_CNPJ"},
        {"SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'",
         "IX_QZT_SADp_PARAMETRO"},
    };
    const server::demo::DemoGenerator generator(demoOptions());
    // The tables are small: forbid the sequential scan, so that a comparison
    // the index cannot serve shows as one anyway.
    backends->reader().execute("SET enable_seqscan = off");
    for (const PlanCase& c : cases) {
        // Uses the second generated company and the default month. The plan only has to show the
        // indexed lookup, not return rows.
        const std::string statement = filled(c.statement, generator.companies()[1].issuer.cnpj, generator.defaultMonth());
        const auto translation = sql::translateSelect(statement, sql::Schema::cloud(), sql::SqlEngine::Postgres);
        std::string plan;
        // Runs EXPLAIN on the PostgreSQL translation through the read-only connection, collecting
        // one plan line per returned row.
        for (const std::string& line : backends->reader().column("EXPLAIN " + translation.postgres)) plan += line + "\n";
        EXPECT_NE(plan.find(c.index), std::string::npos) << statement << "\n" << plan;
        // With sequential scans disabled, a Seq Scan in the plan still means that no index could
        // serve the comparison.
        EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << statement << "\n" << plan;
    }
    // Restores the planner setting so later uses of the shared reader connection plan normally.
    backends->reader().execute("RESET enable_seqscan");
}

// ---------------------------------------------------------------------------
// The dialect's cases on a few rows made for them.

struct Bytes {
    // Bound as a blob in SQLite and sent as a binary parameter to PostgreSQL.
    std::string bytes;
};
// A text an emitting system wrote in Windows-1252: stored as those bytes in
// SQLite, sent to PostgreSQL with client_encoding WIN1252.
struct Windows1252Text {
    std::string bytes;
};
using Field = std::variant<std::monostate, std::int64_t, double, std::string, Bytes, Windows1252Text>;

// The rows for one table. Each row's fields match columns by position, and a monostate field is
// inserted as NULL.
struct FixtureRows {
    const char* table;
    std::vector<const char*> columns;
    std::vector<std::vector<Field>> rows;
};

// Company A has documents in 2510 and 2511, and company B in 2509 to 2511.
const std::string kCnpjA = "11222333000181";
const std::string kCnpjB = "99888777000166";
// Both keys are built from pieces of 44 digits in all; kKeyCfe is also stored with a CFe prefix.
const std::string kKeyCfe = "111111111122222222223333333333" "4" "567890" "1234567";
const std::string kKeyNfce = "000000000011111111112222222222" "3333" "987654" "3210";
// The NULL value used in fixture rows.
const Field kNull = std::monostate{};

std::vector<FixtureRows> dialectFixture() {
    using I = std::int64_t;
    // The column order used by the document lambda. LANC is not inserted, so its value comes from
    // the table definition.
    const std::vector<const char*> documentColumns = {"AD_CNPJ",  "AD_DATA",      "AD_VALOR", "AD_NUMERO",
                                                      "AD_XML",   "AD_BAIXADO",   "AD_ID",    "AD_NUMEROCFE",
                                                      "AD_SERIE", "AD_TIPO",      "AD_EMISSAO"};
    // Builds one QZT_SAD row in documentColumns order. AD_BAIXADO is always N and AD_SERIE always
    // 001, and AD_TIPO is 1 only for id 20.
    auto document = [](std::string cnpj, std::string month, double value, std::string number, Field xml, I id,
                       Field numberCfe, std::string issued) {
        return std::vector<Field>{cnpj, month, value, number, xml, std::string("N"), id, numberCfe,
                                  std::string("001"), std::string(id == 20 ? "1" : "0"), issued};
    };
    // The rows include the following cases. A month padded with blanks. Empty, NULL and blank XML.
    // Number fields that are empty, blank, signed, non-numeric or at int max. A lowercase prefix
    // and a tab inside a number. Names with quotes, backslashes, wildcard characters, trailing
    // blanks and tabs. An all-NULL row. Text given as Windows-1252 bytes.
    return {
        {"QZT_SAD", documentColumns,
         {document(kCnpjA, "2511", 10.5, "CFe" + kKeyCfe, Bytes{"<a>"}, 10, std::string("000123"), "20251105"),
          document(kCnpjA, "2511      ", 20.25, kKeyNfce, Bytes{"<b>"}, 20, std::string("9"), "20251106"),
          document(kCnpjA, "2511", 5, "CFe123", Bytes{""}, 30, std::string("10"), "20251107"),
          document(kCnpjA, "2510", 7, "CFe999", kNull, 40, std::string("1"), "20251001"),
          document(kCnpjB, "2511", 1, "CFe0001", kNull, 50, kNull, "20251101"),
          document(kCnpjB, "2510", 2, "cfe0002", kNull, 60, std::string(""), "20251002"),
          document(kCnpjB, "2510", 3, "CFe0003", kNull, 70, std::string("   "), "20251003"),
          document(kCnpjB, "2510", 4.7, "CFe0000", kNull, 80, std::string("5"), "20251004"),
          document(kCnpjB, "2509", -2.5, "CFe\t1", kNull, 90, std::string(" -12x"), "20250901"),
          document(kCnpjB, "2509", 1e30, "CFe 1", kNull, 100, std::string("2147483647"), "20250902")}},
        {"QZT_SADu", {"AU_EMAIL", "AU_CNPJ"},
         {{std::string("ana@example.com"), kCnpjA}, {std::string("ana@example.com"), kCnpjB},
          {std::string("bruno@example.com"), kCnpjB}, {std::string("d'agua@example.com"), kCnpjA},
          {std::string("back\\slash@example.com"), kCnpjA}}},
        {"QZT_SADp", {"AP_PARAMETRO", "AP_CONTEUDO_INT", "AP_CONTEUDO_STR", "AP_DESCR"},
         {{std::string("P_VERATU"), I{7}, std::string("https://example.com/QZT_XMLSAT.zip"),
           std::string("VERSÃO: 1.2.4")},
          {std::string("P_OUTRO"), I{1}, std::string("x"), std::string("y")}}},
        {"M00", {"M00_FANT", "M00_CNPJ"},
         {{std::string("Padaria Pão Quente"), kCnpjA}, {std::string("PADARIA FILIAL"), kCnpjA},
          {std::string("d'água"), kCnpjB}, {std::string("Loja *1*"), std::string("55444333000122")},
          {std::string("Bar [X]"), std::string("66555444000133")}, {std::string("Loja  "), std::string("77")},
          {std::string("Loja"), std::string("78")}, {std::string("Loja\t"), std::string("79")}, {kNull, kNull},
          {Windows1252Text{"Padaria P\xE3o de A\xE7\xFA" "car \x80"}, std::string("80")}}},
    };
}

// Builds the value list for count columns. For count 2 it gives "?, ?" for SQLite or "$1, $2" for
// PostgreSQL.
std::string placeholders(std::size_t count, bool numbered) {
    std::string text;
    for (std::size_t i = 1; i <= count; ++i) text += (i > 1 ? ", " : "") + (numbered ? "$" + std::to_string(i) : "?");
    return text;
}

// Quotes the table and column names so that their mixed case, such as QZT_SADu, is kept as
// written.
std::string insertStatement(const FixtureRows& rows, bool numbered) {
    std::string columns;
    for (const char* column : rows.columns) columns += (columns.empty() ? "\"" : ", \"") + std::string(column) + "\"";
    return "INSERT INTO \"" + std::string(rows.table) + "\" (" + columns + ") VALUES (" +
           placeholders(rows.columns.size(), numbered) + ")";
}

void writeSqlite(const std::string& path, const std::vector<FixtureRows>& fixture) {
    // Creates the file and the cloud schema before inserting.
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadWriteCreate);
    for (const std::string& ddl : sql::Schema::cloud().sqliteDdl()) db.execute(ddl);
    for (const FixtureRows& rows : fixture) {
        // One prepared statement per table. It is stepped once for each row and reset after, so it
        // can be bound again.
        server::SqliteStatement insert = db.prepare(insertStatement(rows, false));
        for (const auto& row : rows.rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                const int index = static_cast<int>(i + 1);
                // Binds by the Field's alternative. The final branch catches Windows1252Text and
                // binds its raw bytes as text, unchanged.
                std::visit(
                    [&](const auto& value) {
                        using T = std::decay_t<decltype(value)>;
                        if constexpr (std::is_same_v<T, std::monostate>) insert.bindNull(index);
                        else if constexpr (std::is_same_v<T, std::int64_t>) insert.bindInt(index, value);
                        else if constexpr (std::is_same_v<T, double>) insert.bindDouble(index, value);
                        else if constexpr (std::is_same_v<T, std::string>) insert.bindText(index, value);
                        else if constexpr (std::is_same_v<T, Bytes>) insert.bindBlob(index, value.bytes);
                        else insert.bindText(index, value.bytes);
                    },
                    row[i]);
            }
            insert.step();
            insert.reset();
        }
    }
}

// Sends every value as a text parameter. Integers and doubles are printed, NULL is an absent
// parameter, and only Bytes is flagged binary.
void writePostgres(const std::string& uri, const std::vector<FixtureRows>& fixture) {
    server::PgConnection db(uri);
    for (const std::string& ddl : sql::Schema::cloud().postgresDdl()) db.execute(ddl);
    for (const FixtureRows& rows : fixture) {
        for (const auto& row : rows.rows) {
            // texts owns the strings and parameters holds views into it. texts is sized up front
            // and never grows, so those views stay valid until the execute.
            std::vector<std::string> texts(row.size());
            std::vector<std::optional<std::string_view>> parameters;
            std::vector<bool> binary;
            bool windows1252 = false;
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (const auto* integer = std::get_if<std::int64_t>(&row[i])) texts[i] = std::to_string(*integer);
                if (const auto* real = std::get_if<double>(&row[i])) {
                    char buffer[32];
                    // to_chars without a precision gives the shortest text that reads back as the
                    // same double, so PostgreSQL receives the value that SQLite was bound with.
                    texts[i] = std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, *real).ptr);
                }
                if (const auto* text = std::get_if<std::string>(&row[i])) texts[i] = *text;
                if (const auto* bytes = std::get_if<Bytes>(&row[i])) texts[i] = bytes->bytes;
                if (const auto* text = std::get_if<Windows1252Text>(&row[i])) {
                    texts[i] = text->bytes;
                    windows1252 = true;
                }
                // monostate maps to std::nullopt, which stands for NULL.
                parameters.push_back(std::holds_alternative<std::monostate>(row[i])
                                         ? std::nullopt
                                         : std::optional<std::string_view>(texts[i]));
                // The binary flags line up with parameters by position.
                binary.push_back(std::holds_alternative<Bytes>(row[i]));
            }
            // client_encoding changes only around a row holding Windows-1252 text and goes back to
            // UTF8 right after, so every other row is sent as UTF-8.
            if (windows1252) db.execute("SET client_encoding = 'WIN1252'");
            db.execute(insertStatement(rows, true), parameters, binary);
            if (windows1252) db.execute("SET client_encoding = 'UTF8'");
        }
    }
}

class DialectOnBothBackends : public ::testing::TestWithParam<std::string> {
protected:
    // The same setup as the client suite, but with the hand-made rows instead of demo data.
    static void SetUpTestSuite() {
        if (!PgTestSchema::available()) return;
        backends = new TwoBackends();
        writeSqlite(backends->sqlitePath(), dialectFixture());
        writePostgres(backends->schema().ownerUri(), dialectFixture());
        backends->open();
    }
    static void TearDownTestSuite() {
        delete backends;
        backends = nullptr;
    }
    void SetUp() override {
        if (!PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
    }

    static TwoBackends* backends;
};

TwoBackends* DialectOnBothBackends::backends = nullptr;

// Only the comparison is checked; the returned data set is not used.
TEST_P(DialectOnBothBackends, GiveTheSameReply) { backends->expectSameReply(GetParam()); }

// The filter for company A in month 2511. The two backends must also agree on whether the
// blank-padded 2511 row matches it.
const std::string kWhereA2511 = " where AD_CNPJ='" + kCnpjA + "' AND AD_DATA='2511'";

// The cases cover several areas. Quoting and case in literals. TOP and ORDER BY. LEFT and RIGHT
// with length zero and beyond the text. CAST of blank, signed and non-numeric text. AND and OR
// precedence. LIKE with its own wildcards and with characters that are wildcards elsewhere.
// Trailing blanks in comparisons, groups and ordering. Each case requires only that both engines
// agree, not a particular answer.
INSTANTIATE_TEST_SUITE_P(
    Statements, DialectOnBothBackends,
    ::testing::Values(
        "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ana@example.com  '",
        "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ANA@example.com'",
        "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='d''agua@example.com'",
        "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='back\\slash@example.com'",
        "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx','" + kCnpjA + "','" + kCnpjB +
            "','00000000000000')  GROUP BY M00_FANT,M00_CNPJ",
        "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx')  GROUP BY M00_FANT,M00_CNPJ",
        "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + kWhereA2511,
        "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + kWhereA2511,
        "SELECT * FROM QZT_SAD where  AD_CNPJ='" + kCnpjA + "' AND AD_DATA='2511' order by CAST(AD_NUMEROCFE AS INT)",
        "SELECT TOP 10 * FROM QZT_SAD where (AD_NUMEROCFE IS NULL OR AD_NUMEROCFE='') AND AD_NUMERO LIKE 'CFe%'  "
        "ORDER BY AD_NUMERO ",
        "SELECT TOP 1 * FROM QZT_SAD ORDER BY AD_NUMERO DESC", "SELECT TOP 0 * FROM QZT_SAD",
        "SELECT M00_FANT, M00_CNPJ FROM M00 WHERE M00_FANT = 'd''água'",
        "select count(*) as n from qzt_sad where ad_cnpj='" + kCnpjA + "' and Ad_Data='2511'",
        "SELECT M00_CNPJ FROM M00 WHERE M00_FANT='Bar [X]';",
        "SELECT AD_DATA, AD_NUMEROCFE FROM QZT_SAD WHERE LANC = 2 OR LANC = 7",
        "SELECT LEFT(AD_DATA,6) AS D, RIGHT(AD_DATA,8) AS R, RIGHT(AD_TIPO,3) AS T, LEFT(AD_DATA,0) AS Z,"
        " RIGHT(AD_DATA,0) AS Z2, LEFT('ab ',9) AS L, RIGHT(AD_NUMERO, 60) AS W FROM QZT_SAD",
        "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) = '2511' ORDER BY LANC",
        "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) IN ('2510', '9999') ORDER BY LANC",
        "SELECT LANC FROM QZT_SAD WHERE AD_NUMEROCFE = '' ORDER BY LANC",
        "SELECT LANC FROM QZT_SAD WHERE AD_NUMEROCFE IS NULL",
        "SELECT AD_DATA, COUNT(*) AS Q FROM QZT_SAD WHERE AD_CNPJ = '" + kCnpjA + "' GROUP BY AD_DATA ORDER BY AD_DATA",
        "SELECT LANC FROM QZT_SAD WHERE AD_CNPJ='" + kCnpjB + "' AND AD_DATA='2511' OR LANC=1 ORDER BY LANC",
        "SELECT LANC FROM QZT_SAD WHERE AD_CNPJ='" + kCnpjB + "' AND (AD_DATA='2511' OR LANC=1) ORDER BY LANC",
        "SELECT LANC FROM QZT_SAD WHERE AD_ID IN (20, 40) OR AD_ID = 80",
        "SELECT CAST(AD_NUMEROCFE AS INT) AS N FROM QZT_SAD" + kWhereA2511 + " ORDER BY N DESC",
        "SELECT CAST(AD_NUMEROCFE AS INT) AS N, CAST(AD_VALOR AS INT) AS V, CAST('  7 ' AS INT) AS C,"
        " CAST(AD_ID AS INT) AS I FROM QZT_SAD ORDER BY N",
        "SELECT AD_NUMERO AS AD_NUMEROCFE FROM QZT_SAD" + kWhereA2511 + " ORDER BY AD_NUMEROCFE",
        "SELECT *, * FROM M00 WHERE M00_FANT = 'Loja *1*'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Padaria%'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'padaria%'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE '%Quente'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'd_água'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Padaria P_o%'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE '%*%'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Loja ?1?'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Bar [X]'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Bar [XY]'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Loja'",
        "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Loja%\\'",
        "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) LIKE '2511' AND AD_CNPJ='" + kCnpjB + "'",
        "SELECT LANC FROM QZT_SAD WHERE AD_DATA LIKE '2511 '",
        // Trailing blanks and characters below the blank, in comparisons, groups and order.
        "SELECT M00_FANT, M00_CNPJ FROM M00 WHERE M00_FANT = 'Loja'",
        "SELECT M00_FANT, COUNT(*) AS Q FROM M00 WHERE M00_CNPJ IN ('77', '79', '55444333000122') GROUP BY M00_FANT",
        "SELECT LEFT(M00_FANT, 3) AS P, COUNT(*) AS Q FROM M00 GROUP BY LEFT(M00_FANT, 3) ORDER BY P DESC",
        "SELECT * FROM M00 ORDER BY M00_FANT", "SELECT * FROM M00 ORDER BY M00_FANT DESC, M00_CNPJ",
        "SELECT AD_NUMERO FROM QZT_SAD ORDER BY AD_NUMERO", "SELECT AD_NUMERO FROM QZT_SAD ORDER BY LEFT(AD_NUMERO, 4)",
        "SELECT 'x ' AS A, 5 AS B, 5000000000 AS C, '' AS D FROM QZT_SADp WHERE 'a' = 'a  ' AND 1 = 1",
        "SELECT AD_VALOR, AD_ID FROM QZT_SAD WHERE AD_VALOR = 5 OR AD_ID = 90",
        "SELECT COUNT(*) FROM QZT_SAD WHERE AD_XML IS NULL",
        "SELECT M00_FANT, LEFT(M00_FANT, 9) AS L FROM M00 WHERE M00_CNPJ = '80'", "SELECT AD_XML FROM QZT_SAD ORDER BY LANC DESC"));

// Statements outside the dialect are refused the same way whatever the engine.
TEST(PostgresTranslation, RefusesWhatTheSqliteTranslationRefuses) {
    // Each statement must fail in the SQLite translation and fail with the same message in the
    // PostgreSQL one. They cover a write, a second statement, functions, a system table, a type
    // mismatch, ordering by the XML column, an ungrouped column and a comment.
    const std::string statements[] = {
        "DELETE FROM QZT_SAD", "SELECT * FROM QZT_SAD; DROP TABLE M00", "SELECT pg_sleep(10) FROM M00",
        "SELECT * FROM pg_authid", "SELECT * FROM M00 WHERE M00_FANT = 1", "SELECT AD_XML FROM QZT_SAD ORDER BY AD_XML",
        "SELECT M00_FANT FROM M00 GROUP BY M00_CNPJ", "SELECT * FROM M00 -- x", "SELECT version() FROM M00"};
    for (const std::string& statement : statements) {
        std::string sqliteError, postgresError;
        try {
            // Called without an engine: this is the form the test treats as the SQLite
            // translation.
            sql::translateSelect(statement, sql::Schema::cloud());
        } catch (const sql::SqlError& error) {
            sqliteError = error.what();
        }
        try {
            sql::translateSelect(statement, sql::Schema::cloud(), sql::SqlEngine::Postgres);
        } catch (const sql::SqlError& error) {
            postgresError = error.what();
        }
        // An empty message means the statement was accepted, which fails the case.
        EXPECT_FALSE(sqliteError.empty()) << statement;
        EXPECT_EQ(sqliteError, postgresError) << statement;
    }
}

}  // namespace
