// The client's statements and the dialect's rules, run against an in-memory
// SQLite database made from the cloud schema with a few rows.
#include "SqlTestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using sqltest::Cell;
using sqltest::Rows;
using wire::ColumnKind;

namespace {

// Only kCnpjA has rows in month 2511 and 2510; kCnpjB has one row in 2511 and three in 2510.
const std::string kCnpjA = "11222333000181";
const std::string kCnpjB = "99888777000166";
// CF-e key whose digits 32 to 37 are 567890.
const std::string kKeyCfe = "111111111122222222223333333333" "4" "567890" "1234567";
// NFC-e key whose digits 35 to 40 are 987654.
const std::string kKeyNfce = "000000000011111111112222222222" "3333" "987654" "3210";

// The whole suite shares one in-memory database, built once in SetUpTestSuite and freed in
// TearDownTestSuite. Every test using it only reads, so the order in which tests run does not
// change results.
class CloudDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The XML cells differ on purpose: row 3 holds an empty blob and rows 4 to 8 hold NULL.
        // Row 6 is the only one whose AD_NUMERO starts with lowercase "cfe", and row 5 is the only
        // one with a NULL AD_NUMEROCFE.
        db = new sqltest::SqlTestDatabase();
        // LANC 1..8 in this order. Row 2 keeps the blank padding of its month
        // and row 7 a document number of blanks only, as padded storage has them.
        db->execute(
            "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_BAIXADO, AD_ID, AD_NUMEROCFE,"
            " AD_SERIE, AD_TIPO, AD_EMISSAO) VALUES"
            " ('" + kCnpjA + "', '2511', 10.5, 'CFe" + kKeyCfe + "', X'3C613E', 'N', 10, '000123', '001', '0', '20251105'),"
            " ('" + kCnpjA + "', '2511      ', 20.25, '" + kKeyNfce + "', X'3C623E', 'N', 20, '9', '001', '1', '20251106'),"
            " ('" + kCnpjA + "', '2511', 5, 'CFe123', X'', 'N', 30, '10', '001', '0', '20251107'),"
            " ('" + kCnpjA + "', '2510', 7, 'CFe999', NULL, 'N', 40, '1', '001', '0', '20251001'),"
            " ('" + kCnpjB + "', '2511', 1, 'CFe0001', NULL, 'N', 50, NULL, '001', '0', '20251101'),"
            " ('" + kCnpjB + "', '2510', 2, 'cfe0002', NULL, 'N', 60, '', '001', '0', '20251002'),"
            " ('" + kCnpjB + "', '2510', 3, 'CFe0003', NULL, 'N', 70, '   ', '001', '0', '20251003'),"
            " ('" + kCnpjB + "', '2510', 4, 'CFe0000', NULL, 'N', 80, '5', '001', '0', '20251004')");
        db->execute("INSERT INTO QZT_SADu VALUES ('ana@example.com', '" + kCnpjA + "'), ('ana@example.com', '" +
                    kCnpjB + "'), ('bruno@example.com', '" + kCnpjB + "'), ('d''agua@example.com', '" + kCnpjA + "')");
        db->execute(
            "INSERT INTO QZT_SADp VALUES ('P_VERATU', 7, 'https://example.com/QZT_XMLSAT.zip', 'VERSÃO: 1.2.4'),"
            " ('P_OUTRO', 1, 'x', 'y')");
        // kCnpjA owns two company names. "Loja *1*" and "Bar [X]" check that * and brackets are
        // plain characters in LIKE and in comparisons.
        db->execute("INSERT INTO M00 VALUES ('Padaria Pão Quente', '" + kCnpjA + "'), ('PADARIA FILIAL', '" + kCnpjA +
                    "'), ('d''água', '" + kCnpjB + "'), ('Loja *1*', '55444333000122'), ('Bar [X]', '66555444000133')");
    }
    static void TearDownTestSuite() {
        // Resetting the pointer after delete leaves no dangling value if the suite is set up again
        // in the same process.
        delete db;
        db = nullptr;
    }

    static sqltest::SqlTestDatabase* db;
};

sqltest::SqlTestDatabase* CloudDatabase::db = nullptr;

struct QueryCase {
    const char* name;
    std::string statement;
    // Names are looked up among the result's column names, so aliases and computed columns can be
    // checked alongside stored ones.
    std::vector<std::string> checked;  // result columns compared, by name; empty: all
    bool ordered;                      // false: rows compared in any order
    Rows expected;
};

// gtest prints the statement to identify a failing case.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.statement; }

// Keeps only the named columns, in the order given. A name not found is reported as a failure and
// skipped, so the projected rows are then shorter than expected and the comparison also fails.
Rows project(const sqltest::Result& result, const std::vector<std::string>& names) {
    if (names.empty()) return result.rows;
    std::vector<std::size_t> indexes;
    for (const std::string& name : names) {
        auto found = std::find_if(result.columns.begin(), result.columns.end(),
                                  [&](const wire::Column& c) { return c.name == name; });
        EXPECT_NE(found, result.columns.end()) << "no result column " << name;
        if (found != result.columns.end()) indexes.push_back(std::size_t(found - result.columns.begin()));
    }
    Rows rows;
    for (const auto& row : result.rows) {
        std::vector<Cell> cells;
        for (std::size_t i : indexes) cells.push_back(row[i]);
        rows.push_back(std::move(cells));
    }
    return rows;
}

const Cell kNull = std::nullopt;

class ClientStatements : public CloudDatabase, public ::testing::WithParamInterface<QueryCase> {};

// For unordered cases both lists are sorted before comparing, so only the same rows with the same
// multiplicity are required.
TEST_P(ClientStatements, YieldTheExpectedRows) {
    const QueryCase& c = GetParam();
    Rows actual = project(db->select(c.statement), c.checked);
    Rows expected = c.expected;
    if (!c.ordered) {
        std::sort(actual.begin(), actual.end());
        std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(actual, expected) << c.statement;
}

// The leading blank lets this clause be appended right after a table name.
const std::string kWhereA2511 = " where AD_CNPJ='" + kCnpjA + "' AND AD_DATA='2511'";

// Cells are compared as text, so COUNT gives "3". The month count is 3 because row 2's padded
// '2511      ' equals '2511'. In DocumentsWithNumber, "CFe123" padded to 50 leaves only blanks in
// RIGHT(...,16), hence six blanks, while the 44-character NFC-e key yields characters 35 to 40.
// DocumentsWithoutNumber keeps rows 5 (NULL) and 7 (blanks equal ''), but drops row 6 because LIKE
// 'CFe%' is case-sensitive. TopOne returns row 6 because lowercase 'c' sorts after 'C' and '0'.
INSTANTIATE_TEST_SUITE_P(
    TheClientsQueries, ClientStatements,
    ::testing::Values(
        QueryCase{"AdministratorCnpjs", "SELECT AD_CNPJ AS AU_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_CNPJ", {},
                  true, {{kCnpjA}, {kCnpjB}}},
        QueryCase{"UserLookup", "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ana@example.com'", {}, false,
                  {{"ana@example.com", kCnpjA}, {"ana@example.com", kCnpjB}}},
        QueryCase{"UserLookupIgnoresTrailingBlanks", "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ana@example.com  '", {},
                  false, {{"ana@example.com", kCnpjA}, {"ana@example.com", kCnpjB}}},
        QueryCase{"UserLookupIsCaseSensitive", "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ANA@example.com'", {}, false,
                  {}},
        QueryCase{"UserLookupWithQuote", "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='d''agua@example.com'", {}, false,
                  {{"d'agua@example.com", kCnpjA}}},
        QueryCase{"Companies",
                  "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx','" + kCnpjA + "','" + kCnpjB +
                      "','00000000000000')  GROUP BY M00_FANT,M00_CNPJ",
                  {}, false, {{"Padaria Pão Quente", kCnpjA}, {"PADARIA FILIAL", kCnpjA}, {"d'água", kCnpjB}}},
        QueryCase{"CompaniesOfSentinelOnly", "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx')  GROUP BY M00_FANT,M00_CNPJ",
                  {}, false, {}},
        QueryCase{"CountCountsPaddedMonth",
                  "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + kWhereA2511, {}, true, {{"3"}}},
        QueryCase{"CountOfOther", "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" + kCnpjB +
                                      "' AND AD_DATA='2511'", {}, true, {{"1"}}},
        QueryCase{"CountOfNone", "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" + kCnpjB +
                                     "' AND AD_DATA='2401'", {}, true, {{"0"}}},
        // CF-e: key digits 32 to 37; NFC-e: digits 35 to 40; 34 characters or fewer: blanks.
        QueryCase{"DocumentsWithNumber",
                  "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + kWhereA2511,
                  {"AD_NUMERO", "AD_DATA", "X_NUMERO"}, false,
                  {{"CFe" + kKeyCfe, "2511", "567890"}, {kKeyNfce, "2511", "987654"}, {"CFe123", "2511", "      "}}},
        QueryCase{"ReportOrderedByNumber",
                  "SELECT * FROM QZT_SAD where  AD_CNPJ='" + kCnpjA + "' AND AD_DATA='2511' order by CAST(AD_NUMEROCFE AS INT)",
                  {"AD_NUMEROCFE"}, true, {{"9"}, {"10"}, {"000123"}}},
        QueryCase{"UpdateParameter",
                  "SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'", {},
                  true, {{"7", "https://example.com/QZT_XMLSAT.zip", "VERSÃO: 1.2.4"}}},
        QueryCase{"DocumentsWithoutNumber",
                  "SELECT TOP 10 * FROM QZT_SAD where (AD_NUMEROCFE IS NULL OR AD_NUMEROCFE='') AND AD_NUMERO LIKE "
                  "'CFe%'  ORDER BY AD_NUMERO ",
                  {"AD_NUMERO"}, true, {{"CFe0001"}, {"CFe0003"}}},
        QueryCase{"TopOne", "SELECT TOP 1 * FROM QZT_SAD ORDER BY AD_NUMERO DESC", {"LANC"}, true, {{"6"}}},
        QueryCase{"TopZero", "SELECT TOP 0 * FROM QZT_SAD", {}, true, {}},
        QueryCase{"AllCompanies", "SELECT * FROM M00", {"M00_CNPJ"}, false,
                  {{kCnpjA}, {kCnpjA}, {kCnpjB}, {"55444333000122"}, {"66555444000133"}}},
        QueryCase{"QuoteInValue", "SELECT M00_FANT, M00_CNPJ FROM M00 WHERE M00_FANT = 'd''água'", {}, true,
                  {{"d'água", kCnpjB}}},
        QueryCase{"LowerCaseKeywordsAndNames",
                  "select count(*) as n from qzt_sad where ad_cnpj='" + kCnpjA + "' and Ad_Data='2511'", {"n"}, true,
                  {{"3"}}},
        QueryCase{"TrailingSemicolon", "SELECT M00_CNPJ FROM M00 WHERE M00_FANT='Bar [X]';", {}, true,
                  {{"66555444000133"}}}));

// Stored padding is trimmed on output, so row 7's blanks become "". LEFT and RIGHT count the
// padding: AD_DATA '2511' is padded to width 10, so LEFT 6 is "2511  " and RIGHT 8 is "11      ".
// AD_TIPO has width 1, so RIGHT 3 is "0", and the literal 'ab ' keeps its own blank. AND binds
// first, so B-and-2511 gives row 5 and OR LANC=1 adds row 1. CAST orders 123, 10, 9, and in the
// alias case the NFC-e key starts with '0' and sorts first.
INSTANTIATE_TEST_SUITE_P(
    FixedWidthAndComparisons, ClientStatements,
    ::testing::Values(
        QueryCase{"ValuesLeaveWithoutPadding", "SELECT AD_DATA, AD_NUMEROCFE FROM QZT_SAD WHERE LANC = 2 OR LANC = 7",
                  {}, false, {{"2511", "9"}, {"2510", ""}}},
        QueryCase{"LeftAndRightCountThePadding",
                  "SELECT LEFT(AD_DATA,6) AS D, RIGHT(AD_DATA,8) AS R, RIGHT(AD_TIPO,3) AS T, LEFT(AD_DATA,0) AS Z,"
                  " RIGHT(AD_DATA,0) AS Z2, LEFT('ab ',9) AS L FROM QZT_SAD WHERE LANC = 1",
                  {}, true, {{"2511  ", "11      ", "0", "", "", "ab "}}},
        QueryCase{"ComputedComparisonIgnoresTrailingBlanks",
                  "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) = '2511' ORDER BY LANC", {}, true,
                  {{"1"}, {"2"}, {"3"}, {"5"}}},
        QueryCase{"ComputedInIgnoresTrailingBlanks",
                  "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) IN ('2510', '9999') ORDER BY LANC", {}, true,
                  {{"4"}, {"6"}, {"7"}, {"8"}}},
        QueryCase{"BlankNumberEqualsEmpty", "SELECT LANC FROM QZT_SAD WHERE AD_NUMEROCFE = '' ORDER BY LANC", {}, true,
                  {{"6"}, {"7"}}},
        QueryCase{"IsNull", "SELECT LANC FROM QZT_SAD WHERE AD_NUMEROCFE IS NULL", {}, true, {{"5"}}},
        QueryCase{"GroupingIgnoresPadding",
                  "SELECT AD_DATA, COUNT(*) AS Q FROM QZT_SAD WHERE AD_CNPJ = '" + kCnpjA +
                      "' GROUP BY AD_DATA ORDER BY AD_DATA",
                  {}, true, {{"2510", "1"}, {"2511", "3"}}},
        QueryCase{"AndBindsTighterThanOr",
                  "SELECT LANC FROM QZT_SAD WHERE AD_CNPJ='" + kCnpjB + "' AND AD_DATA='2511' OR LANC=1 ORDER BY LANC",
                  {}, true, {{"1"}, {"5"}}},
        QueryCase{"ParenthesesGroup",
                  "SELECT LANC FROM QZT_SAD WHERE AD_CNPJ='" + kCnpjB + "' AND (AD_DATA='2511' OR LANC=1) ORDER BY LANC",
                  {}, true, {{"5"}}},
        QueryCase{"NumbersCompareAsNumbers", "SELECT LANC FROM QZT_SAD WHERE AD_ID IN (20, 40) OR AD_ID = 80", {},
                  false, {{"2"}, {"4"}, {"8"}}},
        QueryCase{"CastAndOrderByAlias",
                  "SELECT CAST(AD_NUMEROCFE AS INT) AS N FROM QZT_SAD" + kWhereA2511 + " ORDER BY N DESC", {}, true,
                  {{"123"}, {"10"}, {"9"}}},
        QueryCase{"AliasTakesPrecedenceInOrderBy",
                  "SELECT AD_NUMERO AS AD_NUMEROCFE FROM QZT_SAD" + kWhereA2511 + " ORDER BY AD_NUMEROCFE", {}, true,
                  {{kKeyNfce}, {"CFe" + kKeyCfe}, {"CFe123"}}},
        QueryCase{"StarFollowedByStar", "SELECT *, * FROM M00 WHERE M00_FANT = 'Loja *1*'", {}, true,
                  {{"Loja *1*", "55444333000122", "Loja *1*", "55444333000122"}}}));

// LIKE is case-sensitive; only % and _ are wildcards.
INSTANTIATE_TEST_SUITE_P(
    Like, ClientStatements,
    ::testing::Values(
        QueryCase{"Prefix", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Padaria%'", {}, true,
                  {{"Padaria Pão Quente"}}},
        QueryCase{"CaseSensitive", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'padaria%'", {}, true, {}},
        QueryCase{"Suffix", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE '%Quente'", {}, true,
                  {{"Padaria Pão Quente"}}},
        QueryCase{"UnderscoreIsOneCharacter", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'd_água'", {}, true,
                  {{"d'água"}}},
        QueryCase{"UnderscoreIsOneMultiByteCharacter", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Padaria P_o%'",
                  {}, true, {{"Padaria Pão Quente"}}},
        QueryCase{"StarIsLiteral", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE '%*%'", {}, true, {{"Loja *1*"}}},
        QueryCase{"QuestionMarkIsLiteral", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Loja ?1?'", {}, true, {}},
        QueryCase{"BracketsAreLiteral", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Bar [X]'", {}, true,
                  {{"Bar [X]"}}},
        QueryCase{"BracketsAreNoClass", "SELECT M00_FANT FROM M00 WHERE M00_FANT LIKE 'Bar [XY]'", {}, true, {}},
        QueryCase{"ValueTrailingBlanksIgnored",
                  "SELECT LANC FROM QZT_SAD WHERE LEFT(AD_DATA,6) LIKE '2511' AND AD_CNPJ='" + kCnpjB + "'", {}, true,
                  {{"5"}}},
        QueryCase{"PatternTrailingBlanksCount", "SELECT LANC FROM QZT_SAD WHERE AD_DATA LIKE '2511 '", {}, true, {}}));

TEST_F(CloudDatabase, DocumentsKeepAllStoredValues) {
    // SELECT * must return all 12 columns of the row, LANC first, each as text, including the
    // AD_XML blob and AD_VALOR 10.5 as "10.5".
    const auto result = db->select("SELECT * FROM QZT_SAD WHERE LANC = 1");
    ASSERT_EQ(result.rows.size(), 1u);
    const Rows expected = {{"1", kCnpjA, "2511", "10.5", "CFe" + kKeyCfe, "<a>", "N", "10", "000123", "001", "0",
                            "20251105"}};
    EXPECT_EQ(result.rows, expected);
}

struct ColumnsCase {
    const char* name;
    std::string statement;
    std::vector<wire::Column> expected;
};

void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.statement; }

// This suite needs no database: translateSelect derives the result columns from the statement and
// the schema alone.
class ResultColumns : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(ResultColumns, CarryNamesKindsWidthsAndFlags) {
    const ColumnsCase& c = GetParam();
    // wire::Column equality covers name, kind, width and flags, as the cases below spell them out.
    EXPECT_EQ(sql::translateSelect(c.statement, sql::Schema::cloud()).columns, c.expected);
}

// These are QZT_SAD's 12 columns in schema order. Every Text column here carries FixedWidth and is
// the padded kind, while non-text kinds have width 0.
const std::vector<wire::Column> kDocumentColumns = {
    {"LANC", ColumnKind::AutoInc, 0, 0},
    {"AD_CNPJ", ColumnKind::Text, 14, wire::FixedWidth},
    {"AD_DATA", ColumnKind::Text, 10, wire::FixedWidth},
    {"AD_VALOR", ColumnKind::Single, 0, 0},
    {"AD_NUMERO", ColumnKind::Text, 50, wire::FixedWidth},
    {"AD_XML", ColumnKind::Blob, 0, 0},
    {"AD_BAIXADO", ColumnKind::Text, 1, wire::FixedWidth},
    {"AD_ID", ColumnKind::Int32, 0, 0},
    {"AD_NUMEROCFE", ColumnKind::Text, 10, wire::FixedWidth},
    {"AD_SERIE", ColumnKind::Text, 3, wire::FixedWidth},
    {"AD_TIPO", ColumnKind::Text, 1, wire::FixedWidth},
    {"AD_EMISSAO", ColumnKind::Text, 10, wire::FixedWidth},
};

// Takes a copy so that kDocumentColumns stays unchanged for the other cases.
std::vector<wire::Column> documentColumnsAnd(const wire::Column& extra) {
    auto columns = kDocumentColumns;
    columns.push_back(extra);
    return columns;
}

// Computed columns carry ReadOnly but not FixedWidth, and take their width from the function's
// length argument, 6 for X_NUMERO and 4 for RIGHT(...,4). Unnamed ones are called COLUMN1, COLUMN2
// and so on by position. An alias keeps the source column's kind, width and flags. Names written
// in lower or mixed case come back in the schema's spelling.
INSTANTIATE_TEST_SUITE_P(
    Statements, ResultColumns,
    ::testing::Values(
        ColumnsCase{"StarIsEveryColumnInOrder", "SELECT * FROM QZT_SAD", kDocumentColumns},
        ColumnsCase{"StarAndComputedColumn",
                    "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + kWhereA2511,
                    documentColumnsAnd({"X_NUMERO", ColumnKind::Text, 6, wire::ReadOnly})},
        ColumnsCase{"AliasKeepsTheColumnsKind",
                    "SELECT AD_CNPJ AS AU_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_CNPJ",
                    {{"AU_CNPJ", ColumnKind::Text, 14, wire::FixedWidth}}},
        ColumnsCase{"Count", "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + kWhereA2511,
                    {{"QuantidadeDeRegistros", ColumnKind::Int32, 0, wire::ReadOnly}}},
        ColumnsCase{"Parameter",
                    "SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'",
                    {{"AP_CONTEUDO_INT", ColumnKind::Int32, 0, 0},
                     {"AP_CONTEUDO_STR", ColumnKind::Text, 255, 0},
                     {"AP_DESCR", ColumnKind::Text, 100, 0}}},
        ColumnsCase{"SchemaSpellingOfNames", "select m00_fant, M00_cnpj from m00",
                    {{"M00_FANT", ColumnKind::Text, 60, 0}, {"M00_CNPJ", ColumnKind::Text, 14, wire::FixedWidth}}},
        ColumnsCase{"UnnamedComputedColumns",
                    "SELECT CAST(AD_NUMEROCFE AS INT), COUNT(*), RIGHT(AD_NUMEROCFE, 4) FROM QZT_SAD GROUP BY AD_NUMEROCFE",
                    {{"COLUMN1", ColumnKind::Int32, 0, wire::ReadOnly},
                     {"COLUMN2", ColumnKind::Int32, 0, wire::ReadOnly},
                     {"COLUMN3", ColumnKind::Text, 4, wire::ReadOnly}}},
        ColumnsCase{"Users", "SELECT * FROM QZT_SADu",
                    {{"AU_EMAIL", ColumnKind::Text, 100, 0}, {"AU_CNPJ", ColumnKind::Text, 14, wire::FixedWidth}}}));

// The lookups of the client must go through an index, never a table scan.
struct PlanCase {
    const char* name;
    std::string statement;
    // This index name must appear after "INDEX" in the plan text.
    std::string index;
};

void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.statement; }

class QueryPlans : public CloudDatabase, public ::testing::WithParamInterface<PlanCase> {};

// The plan must name the expected index and contain no SCAN anywhere, so a partial index use next
// to a table scan still fails.
TEST_P(QueryPlans, UseTheIndex) {
    const std::string plan = db->queryPlan(GetParam().statement);
    EXPECT_NE(plan.find("INDEX " + GetParam().index), std::string::npos) << plan;
    EXPECT_EQ(plan.find("SCAN"), std::string::npos) << plan;
}

// One case per client lookup, each paired with the index on the columns of its WHERE clause.
INSTANTIATE_TEST_SUITE_P(
    ClientLookups, QueryPlans,
    ::testing::Values(
        PlanCase{"MonthCount", "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + kWhereA2511,
                 "IX_QZT_SAD_CNPJ_DATA"},
        PlanCase{"Documents", "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + kWhereA2511,
                 "IX_QZT_SAD_CNPJ_DATA"},
        PlanCase{"Report",
                 "SELECT * FROM QZT_SAD where  AD_CNPJ='" + kCnpjA + "' AND AD_DATA='2511' order by CAST(AD_NUMEROCFE AS INT)",
                 "IX_QZT_SAD_CNPJ_DATA"},
        PlanCase{"User", "SELECT * FROM QZT_SADu WHERE AU_EMAIL ='ana@example.com'", "IX_QZT_SADu_EMAIL"},
        PlanCase{"Companies",
                 "SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN('xx','" + kCnpjA + "')  GROUP BY M00_FANT,M00_CNPJ",
                 "IX_M00_CNPJ"},
        PlanCase{"Parameter",
                 "SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO='P_VERATU'",
                 "IX_QZT_SADp_PARAMETRO"}));

// A long OR chain stays within SQLite's expression depth.
TEST_F(CloudDatabase, LongOrChainRuns) {
    std::string statement = "SELECT LANC FROM QZT_SAD WHERE LANC = 3";
    // None of the 5000 'noneN' values exists, so only LANC 3 matches; the test checks that the
    // statement runs and still returns that row.
    for (int i = 0; i < 5000; ++i) statement += " OR AD_NUMERO = 'none" + std::to_string(i) + "'";
    const Rows expected = {{"3"}};
    EXPECT_EQ(db->select(statement).rows, expected);
}

TEST(CloudSchema, DdlCanRunTwiceOnOneDatabase) {
    sqltest::SqlTestDatabase db;  // ran the statements once
    // The test passes only if running every DDL statement a second time on the same database
    // raises no failure.
    for (const std::string& ddl : sql::Schema::cloud().sqliteDdl()) db.execute(ddl);
}

}  // namespace
