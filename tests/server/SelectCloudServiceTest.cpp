// SelectCloud without the network: request target in, status and JSON body out.
#include "HttpTestClient.h"
#include "SelectCloudService.h"
#include "ServerTestDatabase.h"
#include "SqliteBackend.h"
#include "WireCodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace server;
using testsupport::selectCloudTarget;

namespace {

// Each test builds its own fixture. folder_ is initialised first, so path_ can be derived from it.
// The constructor body then writes the database file before opening it, and destruction runs in
// reverse order, closing database_ before the folder is removed.
class SelectCloud : public testing::Test {
protected:
    SelectCloud() {
        // The file must exist with the schema and rows before SqliteBackend opens it. Every test
        // therefore starts from the same three QZT_SAD rows and two M00 rows.
        servertest::createSmallCloudDatabase(path_);
        database_ = std::make_unique<SqliteBackend>(path_, 2);
    }

    // Each call builds a new SelectCloudService with the given limits, which are
    // default-constructed when omitted. selectCloudTarget encodes the statement into the
    // SelectCloud target, and the request is sent as a GET.
    HttpReply get(const std::string& sql, QueryLimits limits = {}) const {
        return SelectCloudService(*database_, limits).handle("GET", selectCloudTarget(sql));
    }

    // EXPECT rather than ASSERT lets a wrong status or set count be reported while still
    // returning. An empty list yields a default DataSet, so the caller's checks fail instead of
    // reading past the end.
    static wire::DataSet onlyDataSet(const HttpReply& reply) {
        EXPECT_EQ(reply.status, 200) << reply.body;
        const auto sets = testsupport::resultDataSets(reply.body);
        EXPECT_EQ(sets.size(), 1u);
        return sets.empty() ? wire::DataSet{} : sets.front();
    }

    // nlohmann::json::parse throws on a body that is not JSON, which fails the test. A missing
    // "error" member gives an empty string, which the callers' emptiness checks then catch.
    static std::string errorOf(const HttpReply& reply) {
        const auto body = nlohmann::json::parse(reply.body);
        EXPECT_TRUE(body.contains("error")) << reply.body;
        return body.value("error", "");
    }

    // The declaration order matters: path_ is computed from folder_ and database_ is opened from
    // path_.
    servertest::TemporaryFolder folder_;
    std::string path_ = folder_.file("cloud.sqlite");
    std::unique_ptr<SqliteBackend> database_;
};

// Finds the column by name and collects that cell of every row. An unknown name leaves index at
// columns.size(), where row.at throws std::out_of_range. A cell that is not a string makes
// std::get throw.
std::vector<std::string> texts(const wire::DataSet& set, const std::string& column) {
    std::size_t index = 0;
    while (index < set.columns.size() && set.columns[index].name != column) ++index;
    std::vector<std::string> values;
    for (const auto& row : set.rows) values.push_back(std::get<std::string>(row.at(index)));
    return values;
}

TEST_F(SelectCloud, AnswersOneDataSetWithTheNamedColumnsInOrder) {
    // 'xx' matches no row, so only the first company comes back. The escaped bytes spell the
    // stored "Padaria Pão Quente" in UTF-8.
    const wire::DataSet set = onlyDataSet(get("SELECT M00_CNPJ,M00_FANT FROM M00 where M00_CNPJ IN('xx','11222333000181')"));
    ASSERT_EQ(set.columns.size(), 2u);
    EXPECT_EQ(set.columns[0].name, "M00_CNPJ");
    EXPECT_EQ(set.columns[1].name, "M00_FANT");
    ASSERT_EQ(set.rows.size(), 1u);
    EXPECT_EQ(set.rows[0][1], wire::Value(std::string("Padaria P\xC3\xA3o Quente")));
}

TEST_F(SelectCloud, OrdersByTheStatementsOrderAndComputesColumns) {
    // CAST orders the numbers as integers 118, 119, 120. The second query has no ORDER BY and
    // expects the insertion order 120, 118, 119.
    const auto byNumber = onlyDataSet(get("SELECT * FROM QZT_SAD where  AD_CNPJ='11222333000181' AND AD_DATA='2503' order by CAST(AD_NUMEROCFE AS INT)"));
    EXPECT_EQ(texts(byNumber, "AD_NUMEROCFE"), (std::vector<std::string>{"000118", "000119", "000120"}));
    // AD_NUMERO holds 47 characters in a width-50 padded column. RIGHT(...,16) therefore starts at
    // character 35, and LEFT 6 takes characters 35 to 40, "000120". The result has 13 columns: the
    // 12 of QZT_SAD plus X_NUMERO.
    const auto stored = onlyDataSet(get("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='11222333000181' AND AD_DATA='2503'"));
    ASSERT_EQ(stored.columns.size(), 13u);
    EXPECT_EQ(stored.columns.back().name, "X_NUMERO");
    EXPECT_EQ(texts(stored, "X_NUMERO"), (std::vector<std::string>{"000120", "000118", "000119"}));
}

TEST_F(SelectCloud, KeepsTheColumnsOfAnEmptyResult) {
    // No row matches, yet the reply must still describe all 12 QZT_SAD columns, starting with
    // LANC.
    const auto empty = onlyDataSet(get("SELECT * FROM QZT_SAD where AD_CNPJ='00000000000000' AND AD_DATA='9912'"));
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.columns.size(), 12u);
    EXPECT_EQ(empty.columns.front().name, "LANC");
}

struct FailureCase {
    const char* method;
    std::string target;
    int status;
};

// Lets gtest print a readable parameter. The target is cut to 80 characters so long encoded
// statements do not flood the output.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.method << ' ' << c.target.substr(0, 80); }

class SelectCloudFailure : public SelectCloud, public testing::WithParamInterface<FailureCase> {};

TEST_P(SelectCloudFailure, AnswersAnErrorStatusWithAMessage) {
    // Builds the service directly so that methods other than GET can be sent. Every case must give
    // the listed status and a non-empty "error".
    const HttpReply reply = SelectCloudService(*database_, {}).handle(GetParam().method, GetParam().target);
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().target << " " << reply.body;
    EXPECT_FALSE(errorOf(reply).empty());
}

// This raw prefix builds targets that selectCloudTarget would not produce: a truncated percent
// escape, no statement at all, and an extra path segment.
const std::string kSelectCloud = "/datasnap/rest/TServerMethods1/SelectCloud/";

// The 400 cases stay under the SelectCloud path but carry a malformed statement, an unknown table,
// a non-SELECT statement, an empty statement or a broken target. The 404 cases use another HTTP
// method, another server method or class, or a path outside the prefix.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectCloudFailure,
    testing::Values(FailureCase{"GET", selectCloudTarget("SELEC * FROM M00"), 400},
                    FailureCase{"GET", selectCloudTarget("SELECT * FROM NOWHERE"), 400},
                    FailureCase{"GET", selectCloudTarget("DELETE FROM M00"), 400},
                    FailureCase{"GET", selectCloudTarget(""), 400},
                    FailureCase{"GET", kSelectCloud + "SELECT%2", 400},
                    FailureCase{"GET", kSelectCloud, 400},
                    FailureCase{"GET", kSelectCloud + "a/b/", 400},
                    FailureCase{"POST", selectCloudTarget("SELECT * FROM M00"), 404},
                    FailureCase{"DELETE", selectCloudTarget("SELECT * FROM M00"), 404},
                    FailureCase{"GET", "/datasnap/rest/TServerMethods1/EchoString/abc/", 404},
                    FailureCase{"GET", "/datasnap/rest/TServerMethods1/ExecuteCloud/DELETE%20FROM%20M00/", 404},
                    FailureCase{"GET", "/datasnap/rest/TServerMethods2/SelectCloud/x/", 404},
                    FailureCase{"GET", "/", 404},
                    FailureCase{"GET", "/etc/passwd", 404}));

TEST_F(SelectCloud, AnswersServiceUnavailableForAQueryCutOffByTime) {
    // 5000 filler rows give the COUNT enough rows to scan for a zero time limit to stop it. The
    // reply must be 503 with an error mentioning "stopped".
    servertest::addFillerDocuments(path_, 5000);
    QueryLimits limits;
    limits.timeLimit = std::chrono::milliseconds(0);
    const HttpReply reply = get("SELECT COUNT(*) AS N FROM QZT_SAD where AD_VALOR IS NULL", limits);
    EXPECT_EQ(reply.status, 503);
    EXPECT_NE(errorOf(reply).find("stopped"), std::string::npos);
}

TEST_F(SelectCloud, WrapsThePayloadInTheJsonTheClientReads) {
    const HttpReply reply = get("SELECT * FROM M00");
    ASSERT_EQ(reply.status, 200);
    // The body must be exactly this prefix, the encoded payload and the 6-character tail `"}}}]}`.
    // The payload between them must decode to both M00 rows.
    const std::string prefix =
        R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"Resultado":")";
    EXPECT_EQ(reply.body.substr(0, prefix.size()), prefix);
    EXPECT_EQ(reply.body.substr(reply.body.size() - 6), R"("}}}]})");
    const std::string payload = reply.body.substr(prefix.size(), reply.body.size() - prefix.size() - 6);
    EXPECT_EQ(wire::decodePayload(payload).rows.size(), 2u);
}

TEST_F(SelectCloud, AnswersAnErrorForAFailureInTheFirstRowAndAbortsAfterIt) {
    // A second read-write connection edits the file that database_ also has open.
    server::SqliteConnection db(path_, server::SqliteConnection::Mode::ReadWriteCreate);
    // A value that cannot be typed as the integer AD_ID: in the first stored row, then in the last one only.
    db.execute("UPDATE QZT_SAD SET AD_ID = 'abc' WHERE AD_NUMEROCFE = '000120'");
    const HttpReply first = get("SELECT * FROM QZT_SAD");
    EXPECT_EQ(first.status, 500);
    EXPECT_FALSE(first.aborted);
    EXPECT_NE(errorOf(first).find("AD_ID"), std::string::npos);

    // All AD_ID values are cleared first so that only 000119, the last stored row, fails. The
    // reply is then expected to keep status 200 but be marked aborted.
    db.execute("UPDATE QZT_SAD SET AD_ID = NULL; UPDATE QZT_SAD SET AD_ID = 'abc' WHERE AD_NUMEROCFE = '000119'");
    const HttpReply later = get("SELECT * FROM QZT_SAD");
    EXPECT_EQ(later.status, 200);
    EXPECT_TRUE(later.aborted);
}

TEST_F(SelectCloud, RefusesAStatementLongerThanOneMebibyte) {
    // Each appended item ",'11222333000181'" adds 17 characters. The loop stops once the statement
    // exceeds 1 << 20 = 1048576 characters, and the closing parenthesis keeps the SQL well formed,
    // so only its length can cause the 414.
    std::string in = "SELECT M00_FANT FROM M00 where M00_CNPJ IN('xx'";
    while (in.size() <= (1u << 20)) in += ",'11222333000181'";
    const HttpReply reply = get(in + ")");
    EXPECT_EQ(reply.status, 414);
    EXPECT_FALSE(errorOf(reply).empty());
}

}  // namespace
