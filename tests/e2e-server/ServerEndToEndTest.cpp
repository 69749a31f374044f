// The real qzt-cloud-server over HTTP on loopback, with a generated demo
// database: the client's statements, the encodings of its URL path, refusals,
// sessions, long statements and malformed requests.
#include "DemoGenerator.h"
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>

using namespace testsupport;
using server::demo::DemoCompany;
using server::demo::DemoDocument;
using server::demo::DemoGenerator;
using server::demo::DemoOptions;
using server::demo::MonthPlan;

namespace {

DemoOptions demoOptions() {
    DemoOptions options;
    options.seed = 424242;
    options.referenceDate = std::chrono::year{2025} / std::chrono::March / 15;
    return options;
}

class CloudServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new ServerProcess(demoOptions());
        generator_ = new DemoGenerator(demoOptions());
    }
    static void TearDownTestSuite() {
        delete generator_;
        delete server_;
    }

    static HttpReply select(const std::string& sql) { return httpGet(server_->port(), selectCloudTarget(sql)); }
    static wire::DataSet dataSet(const std::string& sql) {
        const HttpReply reply = select(sql);
        EXPECT_EQ(reply.status, 200) << sql << "\n" << reply.body;
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        const auto sets = resultDataSets(reply.body);
        EXPECT_EQ(sets.size(), 1u);
        return sets.at(0);
    }
    static std::string errorOf(const HttpReply& reply) {
        return nlohmann::json::parse(reply.body).value("error", "");
    }
    static const DemoCompany& withPlan(MonthPlan plan) {
        for (const auto& company : generator_->companies())
            if (company.defaultMonthPlan == plan && company.inRegister) return company;
        throw std::runtime_error("no such company");
    }
    static std::vector<DemoDocument> documentsOf(const std::string& cnpj, const std::string& month) {
        std::vector<DemoDocument> found;
        generator_->forEachDocument([&](const DemoDocument& d) {
            if (d.cnpj == cnpj && d.month == month) found.push_back(d);
        });
        return found;
    }
    static std::string quoted(const std::string& value) {
        std::string text = "'";
        for (char c : value) text += c == '\'' ? std::string("''") : std::string(1, c);
        return text + "'";
    }

    static ServerProcess* server_;
    static DemoGenerator* generator_;
};

ServerProcess* CloudServer::server_ = nullptr;
DemoGenerator* CloudServer::generator_ = nullptr;

std::vector<std::string> columnNames(const wire::DataSet& set) {
    std::vector<std::string> names;
    for (const auto& column : set.columns) names.push_back(column.name);
    return names;
}

std::string text(const wire::Row& row, std::size_t column) { return std::get<std::string>(row.at(column)); }

const std::vector<std::string> kDocumentColumns = {"LANC", "AD_CNPJ", "AD_DATA", "AD_VALOR", "AD_NUMERO", "AD_XML",
                                                   "AD_BAIXADO", "AD_ID", "AD_NUMEROCFE", "AD_SERIE", "AD_TIPO",
                                                   "AD_EMISSAO"};

TEST_F(CloudServer, AdministratorLookupListsEveryCnpjWithDocumentsOnceInOrder) {
    const auto set = dataSet("SELECT AD_CNPJ AS AU_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_CNPJ");
    EXPECT_EQ(columnNames(set), std::vector<std::string>{"AU_CNPJ"});
    std::set<std::string> expected;
    generator_->forEachDocument([&](const DemoDocument& d) { expected.insert(d.cnpj); });
    std::vector<std::string> received;
    for (const auto& row : set.rows) received.push_back(text(row, 0));
    EXPECT_EQ(received, std::vector<std::string>(expected.begin(), expected.end()));
}

TEST_F(CloudServer, UserLookupFindsTheDemoUsersCompaniesAndNothingForOthers) {
    const auto set = dataSet("SELECT * FROM QZT_SADu WHERE AU_EMAIL ='demo@qzt.example'");
    EXPECT_EQ(columnNames(set), (std::vector<std::string>{"AU_EMAIL", "AU_CNPJ"}));
    EXPECT_EQ(set.rows.size(), generator_->users().size());
    const auto nobody = dataSet("SELECT * FROM QZT_SADu WHERE AU_EMAIL ='o''brien@qzt.example'");
    EXPECT_TRUE(nobody.rows.empty());
    EXPECT_EQ(columnNames(nobody), (std::vector<std::string>{"AU_EMAIL", "AU_CNPJ"}));
}

TEST_F(CloudServer, CompanyStatementListsTheRegisteredCompaniesOfTheList) {
    std::string list = "'xx'";
    for (const auto& [email, cnpj] : generator_->users()) list += "," + quoted(cnpj);
    const auto set = dataSet("SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN(" + list + ")  GROUP BY M00_FANT,M00_CNPJ");
    EXPECT_EQ(columnNames(set), (std::vector<std::string>{"M00_FANT", "M00_CNPJ"}));
    std::map<std::string, std::string> expected;
    for (const auto& company : generator_->companies())
        if (company.seenByDemoUser && company.inRegister) expected[company.issuer.cnpj] = company.issuer.tradeName;
    std::map<std::string, std::string> received;
    for (const auto& row : set.rows) received[text(row, 1)] = text(row, 0);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(dataSet("SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx')  GROUP BY M00_FANT,M00_CNPJ").rows.empty());
}

TEST_F(CloudServer, CountStatementCountsTheMonthsDocumentsOfEachCompany) {
    const std::string month = generator_->defaultMonth();
    for (const auto& company : generator_->companies()) {
        const auto set = dataSet("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ=" + quoted(company.issuer.cnpj) +
                                 " AND AD_DATA=" + quoted(month));
        EXPECT_EQ(columnNames(set), std::vector<std::string>{"QuantidadeDeRegistros"});
        ASSERT_EQ(set.rows.size(), 1u);
        EXPECT_EQ(std::get<std::int64_t>(set.rows[0][0]),
                  static_cast<std::int64_t>(documentsOf(company.issuer.cnpj, month).size()))
            << company.issuer.tradeName;
    }
}

TEST_F(CloudServer, DocumentStatementDeliversEveryStoredDocumentWithItsNumber) {
    const DemoCompany& company = withPlan(MonthPlan::GapsAndCancellation);
    const std::string month = generator_->defaultMonth();
    const auto set = dataSet("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ=" +
                             quoted(company.issuer.cnpj) + " AND AD_DATA=" + quoted(month));
    std::vector<std::string> expectedColumns = kDocumentColumns;
    expectedColumns.push_back("X_NUMERO");
    EXPECT_EQ(columnNames(set), expectedColumns);
    const auto expected = documentsOf(company.issuer.cnpj, month);
    ASSERT_EQ(set.rows.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {  // stored order: the statement names none
        const wire::Row& row = set.rows[i];
        EXPECT_EQ(text(row, 4), expected[i].id);
        EXPECT_EQ(text(row, 5), expected[i].xml);  // bytes as stored, line breaks included
        EXPECT_EQ(text(row, 8), expected[i].number);
        EXPECT_EQ(text(row, 12), expected[i].number);  // X_NUMERO: the number inside the id
        EXPECT_FLOAT_EQ(static_cast<float>(std::get<double>(row.at(3))), static_cast<float>(expected[i].value));
    }
}

TEST_F(CloudServer, ReportStatementOrdersByTheNumberAsAnInteger) {
    const DemoCompany& company = withPlan(MonthPlan::GapsAndCancellation);
    const auto set = dataSet("SELECT * FROM QZT_SAD where  AD_CNPJ=" + quoted(company.issuer.cnpj) +
                             " AND AD_DATA=" + quoted(generator_->defaultMonth()) + " order by CAST(AD_NUMEROCFE AS INT)");
    EXPECT_EQ(columnNames(set), kDocumentColumns);
    std::vector<long long> numbers;
    for (const auto& row : set.rows) numbers.push_back(std::stoll(text(row, 8)));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_EQ(numbers.back() - numbers.front() + 1 - static_cast<long long>(numbers.size()), 3);  // the gaps
}

TEST_F(CloudServer, UpdateParameterComesInItsThreeColumns) {
    const auto set = dataSet("SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'");
    EXPECT_EQ(columnNames(set), (std::vector<std::string>{"AP_CONTEUDO_INT", "AP_CONTEUDO_STR", "AP_DESCR"}));
    ASSERT_EQ(set.rows.size(), 1u);
    EXPECT_EQ(set.rows[0][0], wire::Value(std::int64_t{5}));
    EXPECT_EQ(text(set.rows[0], 1), generator_->parameters()[0].textValue);
}

TEST_F(CloudServer, HiddenTestStatementKeepsItsColumnsWhenNothingMatches) {
    const auto set = dataSet("SELECT TOP 10 * FROM QZT_SAD where (AD_NUMEROCFE IS NULL OR AD_NUMEROCFE='') AND AD_NUMERO LIKE 'CFe%'  ORDER BY AD_NUMERO ");
    EXPECT_TRUE(set.rows.empty());
    EXPECT_EQ(columnNames(set), kDocumentColumns);
}

struct EncodingCase {
    std::string target;  // the SQL segment as it travels
    std::size_t rows;
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.target.substr(0, 80); }

class PathEncoding : public CloudServer, public testing::WithParamInterface<EncodingCase> {};

TEST_P(PathEncoding, ReachesTheDatabaseDecodedOnce) {
    const HttpReply reply = httpGet(server_->port(), "/datasnap/rest/TServerMethods1/SelectCloud/" + GetParam().target + "/");
    ASSERT_EQ(reply.status, 200) << GetParam().target << "\n" << reply.body;
    EXPECT_EQ(resultDataSets(reply.body).at(0).rows.size(), GetParam().rows) << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PathEncoding,
    testing::Values(
        // blanks as %20, "*" literal
        EncodingCase{"SELECT%20*%20FROM%20M00", 6},
        // "ã" and "é" as UTF-8 escapes, in upper and in lower case hex
        EncodingCase{"SELECT%20M00_CNPJ%20FROM%20M00%20where%20M00_FANT='Panificadora%20S%C3%A3o%20Jos%C3%A9'", 1},
        EncodingCase{"SELECT%20M00_CNPJ%20FROM%20M00%20where%20M00_FANT='Panificadora%20S%c3%a3o%20Jos%c3%a9'", 1},
        // doubled quote and "Á" literal in the path, as the client sends quotes
        EncodingCase{"SELECT%20M00_CNPJ%20FROM%20M00%20where%20M00_FANT='Mercadinho%20D''%C3%81vila'", 1},
        // "%" of a LIKE pattern as %25
        EncodingCase{"SELECT%20M00_FANT%20FROM%20M00%20where%20M00_FANT%20LIKE%20'Panificadora%25'", 1},
        // ":", "/" and "." as %3A, %2F and %2E: the slash must not split the path
        EncodingCase{"SELECT%20AP_DESCR%20from%20QZT_SADp%20WHERE%20AP_CONTEUDO_STR='https%3A%2F%2Fdownloads%2Eqzt%2Eexample%2FQZT_XMLSAT%2Ezip'", 1},
        // "&" literal; "," "=" "(" ")" literal
        EncodingCase{"SELECT%20M00_CNPJ%20FROM%20M00%20where%20M00_FANT='Drogaria%20Sa%C3%BAde%20&%20Vida'", 1},
        EncodingCase{"SELECT%20COUNT(*)%20AS%20N%20FROM%20M00%20where%20M00_CNPJ%20IN('xx','1')", 1},
        // line breaks and tabs of a statement written over several lines, as %0D%0A, %0A, %0D and %09
        EncodingCase{"SELECT%0D%0A*%0AFROM%09M00%0D", 6}));

TEST_F(CloudServer, ClientEncodingOfEveryEscapedCharacterRoundTrips) {
    // The company with an apostrophe, found through a statement that the client's encoder escapes heavily.
    const auto set = dataSet("SELECT M00_CNPJ FROM M00 where M00_FANT='Mercadinho D''Ávila' OR M00_FANT LIKE '%#%./:?\\^`{|}%'");
    EXPECT_EQ(set.rows.size(), 1u);
}

struct RefusalCase {
    std::string target;
    int status;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.target.substr(0, 80); }

class Refusal : public CloudServer, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, AnswersAnErrorStatusWithAJsonMessageAndLeavesTheDataAlone) {
    const HttpReply reply = httpGet(server_->port(), GetParam().target);
    EXPECT_EQ(reply.status, GetParam().status) << GetParam().target << "\n" << reply.body;
    EXPECT_FALSE(errorOf(reply).empty()) << reply.body;
    EXPECT_EQ(dataSet("SELECT * FROM M00").rows.size(), 6u);
}

const std::string kMethod = "/datasnap/rest/TServerMethods1/SelectCloud/";

INSTANTIATE_TEST_SUITE_P(
    Statements, Refusal,
    testing::Values(RefusalCase{selectCloudTarget("DELETE FROM M00"), 400},
                    RefusalCase{selectCloudTarget("DROP TABLE M00"), 400},
                    RefusalCase{selectCloudTarget("INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('x', 'y')"), 400},
                    RefusalCase{selectCloudTarget("UPDATE M00 SET M00_FANT='x'"), 400},
                    RefusalCase{selectCloudTarget("SELECT * FROM M00; DELETE FROM M00"), 400},
                    RefusalCase{selectCloudTarget("SELECT * FROM sqlite_master"), 400},
                    RefusalCase{selectCloudTarget("SELECT * FROM M00 WHERE M00_CNPJ='x"), 400},
                    RefusalCase{selectCloudTarget("SELECT NOSUCHCOLUMN FROM M00"), 400},
                    RefusalCase{selectCloudTarget(""), 400}));

INSTANTIATE_TEST_SUITE_P(
    Escapes, Refusal,
    testing::Values(RefusalCase{kMethod + "SELECT%20*%20FROM%20M00%/", 400}, RefusalCase{kMethod + "SELECT%2G/", 400},
                    RefusalCase{kMethod + "SELECT%C3/", 400}, RefusalCase{kMethod + "SELECT%00/", 400},
                    RefusalCase{kMethod + "%FF%FE/", 400}));

INSTANTIATE_TEST_SUITE_P(
    Paths, Refusal,
    testing::Values(RefusalCase{"/", 404}, RefusalCase{"/datasnap", 404}, RefusalCase{"/datasnap/rest/", 404},
                    RefusalCase{"/datasnap/rest/TServerMethods1/EchoString/abc/", 404},
                    RefusalCase{"/datasnap/rest/TServerMethods1/ReverseString/abc/", 404},
                    RefusalCase{"/datasnap/rest/TServerMethods1/ExecuteCloud/DELETE%20FROM%20M00/", 404},
                    RefusalCase{"/datasnap/rest/TServerMethods1/%22UpdateImagem%22/x/y/", 404},
                    RefusalCase{"/datasnap/cache/TServerMethods1/SelectCloud/x/", 404},
                    RefusalCase{"/../../etc/passwd", 404}, RefusalCase{"/%00", 404},
                    RefusalCase{kMethod, 400}, RefusalCase{kMethod + "a/b/", 400}));

TEST_F(CloudServer, OtherHttpMethodsAreNotServed) {
    HttpConnection connection(server_->port());
    const HttpReply post = connection.request("POST", selectCloudTarget("SELECT * FROM M00"), {{"Content-Type", "text/plain"}}, "x");
    EXPECT_EQ(post.status, 404);
    EXPECT_FALSE(errorOf(post).empty());
    const HttpReply put = connection.request("PUT", "/datasnap/rest/TServerMethods1/SelectCloud/x/", {}, "{}");
    EXPECT_EQ(put.status, 404);
}

TEST_F(CloudServer, AnUnknownHttpMethodIsNotServed) {
    HttpConnection connection(server_->port());
    const HttpReply reply = connection.exchange("BREW /coffee HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(reply.status, 404);
    EXPECT_FALSE(errorOf(reply).empty());
    EXPECT_EQ(dataSet("SELECT * FROM M00").rows.size(), 6u);
}

TEST_F(CloudServer, SessionIdIsIssuedKeptAndRenewed) {
    HttpConnection connection(server_->port());
    const std::string target = selectCloudTarget("SELECT * FROM M00");
    const HttpReply first = connection.get(target);
    const std::string pragma = first.header("Pragma");
    ASSERT_EQ(pragma.rfind("dssession=", 0), 0u) << pragma;
    EXPECT_NE(pragma.find(",dssessionexpires="), std::string::npos);
    const std::string id = pragma.substr(10, pragma.find(',') - 10);
    ASSERT_FALSE(id.empty());

    const HttpReply again = connection.get(target, {{"Pragma", "dssession=" + id}});
    EXPECT_EQ(again.header("Pragma").substr(0, 10 + id.size() + 1), "dssession=" + id + ",");
    const HttpReply unknown = connection.get(target, {{"Pragma", "dssession=forged"}});
    EXPECT_EQ(unknown.header("Pragma").find("dssession=forged"), std::string::npos);
    EXPECT_NE(httpGet(server_->port(), target).header("Pragma"), pragma);  // no id sent: a new one
}

TEST_F(CloudServer, OneConnectionCarriesManyRequests) {
    HttpConnection connection(server_->port());
    for (int i = 0; i < 20; ++i) {
        const HttpReply reply = connection.get(selectCloudTarget("SELECT * FROM M00"));
        ASSERT_EQ(reply.status, 200);
        ASSERT_FALSE(connection.closedByServer());
    }
    EXPECT_EQ(connection.connectionsOpened(), 1);
}

TEST_F(CloudServer, AcceptsACompanyListFarBeyondEightKilobytes) {
    std::string list = "'xx'";
    for (int i = 0; i < 40000; ++i) list += "," + quoted(std::to_string(10000000000000LL + i));
    const DemoCompany& company = withPlan(MonthPlan::SingleDocument);
    list += "," + quoted(company.issuer.cnpj);
    const std::string sql = "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN(" + list + ")  GROUP BY M00_FANT,M00_CNPJ";
    ASSERT_GT(selectCloudTarget(sql).size(), 600000u);
    const auto set = dataSet(sql);
    ASSERT_EQ(set.rows.size(), 1u);
    EXPECT_EQ(text(set.rows[0], 1), company.issuer.cnpj);
}

TEST_F(CloudServer, RefusesOverlongStatementsAndRequestLinesWithoutFalling) {
    std::string list = "'xx'";
    while (list.size() < (1u << 20)) list += ",'12345678901234'";
    const HttpReply tooLong = select("SELECT M00_FANT FROM M00 where M00_CNPJ IN(" + list + ")");
    EXPECT_EQ(tooLong.status, 414);
    EXPECT_FALSE(errorOf(tooLong).empty());

    HttpConnection connection(server_->port());
    const HttpReply hugeLine = connection.get("/datasnap/rest/TServerMethods1/SelectCloud/" + std::string(5 << 20, 'A') + "/");
    EXPECT_EQ(hugeLine.status, 414);
    EXPECT_EQ(dataSet("SELECT * FROM M00").rows.size(), 6u);
}

}  // namespace
