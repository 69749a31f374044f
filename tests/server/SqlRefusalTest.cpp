// Statements outside the dialect are refused with a message that says where
// and what, before anything reaches the database.
#include "SqlTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One parameterised case. `statement` is handed to `translateSelect` unchanged, including any NUL
// or non-UTF-8 bytes, and `name` is used only for printing.
struct RefusalCase {
    const char* name;
    std::string statement;
    std::string message;  // expected part of the error message
};

// gtest finds this overload by argument-dependent lookup and prints the case name when it reports
// the parameter of a failing test.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedStatements : public ::testing::TestWithParam<RefusalCase> {};

// A case passes only if translation throws `SqlError`. If it returns, the failure shows the
// translated SQLite text, and any other exception type escapes to gtest as an error.
TEST_P(RefusedStatements, RaiseSqlError) {
    const RefusalCase& c = GetParam();
    try {
        const sql::Translation translation = sql::translateSelect(c.statement, sql::Schema::cloud());
        ADD_FAILURE() << "accepted: " << c.statement << "\nas: " << translation.sqlite;
    } catch (const sql::SqlError& error) {
        const std::string message = error.what();
        // `rfind` from position 0 tests for a prefix, so every refusal must begin with "SQL
        // error".
        EXPECT_EQ(message.rfind("SQL error", 0), 0u) << message;
        // A substring match lets a case name just the part that sets it apart, such as a position
        // or a quoted token.
        EXPECT_NE(message.find(c.message), std::string::npos) << "message: " << message;
    }
}

// `nested(2)` gives "SELECT * FROM M00 WHERE ((M00_FANT = 'x'))", which holds `depth` levels of
// parentheses around one comparison.
std::string nested(int depth) {
    return "SELECT * FROM M00 WHERE " + std::string(depth, '(') + "M00_FANT = 'x'" + std::string(depth, ')');
}

// Each pass wraps the expression once more. `nestedLeft(2)` gives "SELECT LEFT(LEFT(M00_FANT, 5),
// 5) AS X FROM M00".
std::string nestedLeft(int depth) {
    std::string expr = "M00_FANT";
    for (int i = 0; i < depth; ++i) expr = "LEFT(" + expr + ", 5)";
    return "SELECT " + expr + " AS X FROM M00";
}

// Positions are 1-based byte offsets. In "SELECT * FROM M00; DROP TABLE M00" the semicolon is byte
// 18 and DROP starts at byte 20. In "SELECT * FROM M00;;" the second semicolon at byte 19 is
// refused, so a single trailing semicolon is allowed. The "delete" case shows that the token is
// quoted as written, in lower case. Function calls are refused by name in the select list and in
// WHERE alike.
INSTANTIATE_TEST_SUITE_P(
    OtherStatementKinds, RefusedStatements,
    ::testing::Values(
        RefusalCase{"Insert", "INSERT INTO M00 VALUES ('a', 'b')", "position 1: only one SELECT statement is accepted, found 'INSERT'"},
        RefusalCase{"Update", "UPDATE M00 SET M00_FANT = 'x'", "found 'UPDATE'"},
        RefusalCase{"Delete", "delete from M00", "found 'delete'"},
        RefusalCase{"Drop", "DROP TABLE M00", "found 'DROP'"},
        RefusalCase{"Pragma", "PRAGMA table_info(M00)", "found 'PRAGMA'"},
        RefusalCase{"Attach", "ATTACH DATABASE '/tmp/x.db' AS other", "found 'ATTACH'"},
        RefusalCase{"With", "WITH x AS (SELECT 1) SELECT * FROM x", "found 'WITH'"},
        RefusalCase{"TwoStatements", "SELECT * FROM M00; DROP TABLE M00",
                    "position 20: expected the end of the statement, found 'DROP'"},
        RefusalCase{"TwoSemicolons", "SELECT * FROM M00;;", "position 19"},
        RefusalCase{"Union", "SELECT * FROM M00 UNION SELECT * FROM M00", "found 'UNION'"},
        RefusalCase{"LoadExtension", "SELECT load_extension('/tmp/x.so') FROM M00", "unknown function 'load_extension'"},
        RefusalCase{"OtherFunction", "SELECT UPPER(M00_FANT) FROM M00", "unknown function 'UPPER'"},
        RefusalCase{"FunctionInWhere", "SELECT * FROM M00 WHERE sqlite_version() = '3'", "unknown function"}));

// "SELECT * FROM " is 14 bytes, so the table name is reported at position 15, and "SELECT " is 7
// bytes, so `nome` is at 8. A select-list alias is not visible in WHERE or GROUP BY and is
// reported as an unknown column. A reserved word after AS is not taken as an alias.
INSTANTIATE_TEST_SUITE_P(
    UnknownNames, RefusedStatements,
    ::testing::Values(
        RefusalCase{"Table", "SELECT * FROM sqlite_master", "position 15: unknown table 'sqlite_master'"},
        RefusalCase{"Column", "SELECT nome FROM M00", "position 8: unknown column 'nome' in table 'M00'"},
        RefusalCase{"ColumnOfOtherTable", "SELECT * FROM M00 WHERE AD_CNPJ = 'x'", "unknown column 'AD_CNPJ'"},
        RefusalCase{"ColumnInOrderBy", "SELECT * FROM M00 ORDER BY X_NUMERO", "unknown column 'X_NUMERO'"},
        RefusalCase{"AliasInWhere", "SELECT M00_FANT AS F FROM M00 WHERE F = 'x'", "unknown column 'F'"},
        RefusalCase{"AliasInGroupBy", "SELECT M00_FANT AS F FROM M00 GROUP BY F", "unknown column 'F'"},
        RefusalCase{"ReservedWordAsAlias", "SELECT M00_FANT AS FROM FROM M00", "expected a column alias after AS"}));

// Lexical and syntax errors. In the unterminated case the opening quote is byte 36, so the
// position points at where the text began. In the invalid UTF-8 case `'a` takes bytes 36 and 37,
// so byte 38 is reported. Comments, qualified names and quoted or bracketed identifiers are all
// refused at their first character.
INSTANTIATE_TEST_SUITE_P(
    Garbage, RefusedStatements,
    ::testing::Values(
        RefusalCase{"Empty", "", "position 1: only one SELECT statement is accepted, found the end of the statement"},
        RefusalCase{"Blanks", "  \t\r\n", "found the end of the statement"},
        RefusalCase{"SelectAlone", "SELECT", "expected a column name or an expression, found the end"},
        RefusalCase{"NoTable", "SELECT * FROM", "expected a table name"},
        RefusalCase{"NoFrom", "SELECT * M00", "expected ',' or FROM, found 'M00'"},
        RefusalCase{"EmptyWhere", "SELECT * FROM M00 WHERE", "expected a column name or an expression"},
        RefusalCase{"UnterminatedText", "SELECT * FROM M00 WHERE M00_FANT = 'abc", "position 36: unterminated text"},
        RefusalCase{"LoneQuote", "SELECT * FROM M00 WHERE M00_FANT = '''", "unterminated text"},
        RefusalCase{"LineComment", "SELECT * FROM M00 -- x", "unexpected character '-'"},
        RefusalCase{"BlockComment", "SELECT * FROM M00 /* x */", "unexpected character '/'"},
        RefusalCase{"QualifiedName", "SELECT M00.M00_FANT FROM M00", "unexpected character '.'"},
        RefusalCase{"QuotedIdentifier", "SELECT \"M00_FANT\" FROM M00", "unexpected character '\"'"},
        RefusalCase{"BracketIdentifier", "SELECT [M00_FANT] FROM M00", "unexpected character '['"},
        RefusalCase{"TableAlias", "SELECT * FROM M00 m", "expected the end of the statement, found 'm'"},
        RefusalCase{"AliasWithoutAs", "SELECT M00_FANT F FROM M00", "expected ',' or FROM, found 'F'"},
        RefusalCase{"ControlBytes", std::string("\x01\x02", 2), "unexpected byte 0x01"},
        RefusalCase{"NulOutsideText", std::string("SELECT * FROM M00\0", 18), "unexpected byte 0x00"},
        RefusalCase{"NulInsideText", std::string("SELECT * FROM M00 WHERE M00_FANT = 'a\0b'", 40), "NUL character"},
        RefusalCase{"InvalidUtf8InText", "SELECT * FROM M00 WHERE M00_FANT = 'a\xC3('", "position 38: text is not valid UTF-8"},
        RefusalCase{"OverlongUtf8InText", "SELECT * FROM M00 WHERE M00_FANT = '\xC0\xAF'", "not valid UTF-8"},
        RefusalCase{"NonAsciiOutsideText", "SELECT * FROM M00 WHERE M00_FANT = \xC3\xA1", "unexpected byte 0xC3"},
        RefusalCase{"DecimalNumber", "SELECT * FROM QZT_SAD WHERE AD_ID = 1.5", "malformed number"},
        RefusalCase{"HugeNumber", "SELECT * FROM QZT_SAD WHERE AD_ID = 99999999999999999999", "number too large"},
        RefusalCase{"NotEquals", "SELECT * FROM M00 WHERE M00_FANT <> 'x'", "unexpected character '<'"},
        RefusalCase{"IsNotNull", "SELECT * FROM M00 WHERE M00_FANT IS NOT NULL", "expected NULL, found 'NOT'"},
        RefusalCase{"Distinct", "SELECT DISTINCT M00_FANT FROM M00", "expected ',' or FROM, found 'M00_FANT'"},
        RefusalCase{"EmptyInList", "SELECT * FROM M00 WHERE M00_CNPJ IN ()", "expected a quoted text or a whole number"},
        RefusalCase{"ColumnInInList", "SELECT * FROM M00 WHERE M00_CNPJ IN (M00_FANT)", "expected a quoted text"},
        RefusalCase{"LikeWithoutText", "SELECT * FROM M00 WHERE M00_FANT LIKE M00_FANT", "a quoted pattern after LIKE"},
        RefusalCase{"CountOfColumn", "SELECT COUNT(M00_FANT) FROM M00", "expected '*' in COUNT(*)"},
        RefusalCase{"CastToOtherType", "SELECT CAST(M00_CNPJ AS VARCHAR) FROM M00", "CAST converts only AS INT"},
        RefusalCase{"LeftWithoutLength", "SELECT LEFT(M00_FANT) FROM M00", "expected ',' and a length"},
        RefusalCase{"LeftWithColumnLength", "SELECT LEFT(M00_FANT, M00_CNPJ) FROM M00", "a whole number as the length"},
        RefusalCase{"NegativeLength", "SELECT RIGHT(M00_FANT, -1) FROM M00", "unexpected character '-'"},
        RefusalCase{"HugeLength", "SELECT LEFT(M00_FANT, 8001) FROM M00", "length above 8000"},
        RefusalCase{"HugeLikePattern", "SELECT * FROM M00 WHERE M00_FANT LIKE '" + std::string(8001, '%') + "'",
                    "LIKE pattern longer than 8000 bytes"}));

// "SELECT TOP " is 11 bytes, so the minus sign is reported at position 12. A minus sign is not a
// token at all, so it is refused as a character before TOP can ask for a number.
INSTANTIATE_TEST_SUITE_P(
    Top, RefusedStatements,
    ::testing::Values(
        RefusalCase{"Negative", "SELECT TOP -1 * FROM M00", "position 12: unexpected character '-'"},
        RefusalCase{"Fraction", "SELECT TOP 1.5 * FROM M00", "malformed number"},
        RefusalCase{"Missing", "SELECT TOP * FROM M00", "a whole number of rows after TOP"},
        RefusalCase{"Parenthesised", "SELECT TOP (10) * FROM M00", "a whole number of rows after TOP"}));

// Type rules checked against the schema column kinds: text against number, LIKE only on text, a
// binary column barred from comparing, ordering, grouping and casting, and COUNT(*) only in the
// select list. With GROUP BY or COUNT(*) present, the select list and ORDER BY may name only
// grouped columns. A constant in ORDER BY or GROUP BY is refused, and so is an alias given twice
// and then named in ORDER BY.
INSTANTIATE_TEST_SUITE_P(
    Meaning, RefusedStatements,
    ::testing::Values(
        RefusalCase{"TextWithNumber", "SELECT * FROM M00 WHERE M00_CNPJ = 11222333000181", "cannot compare a text with a number"},
        RefusalCase{"NumberWithText", "SELECT * FROM QZT_SAD WHERE AD_ID = '5'", "cannot compare a number with a text"},
        RefusalCase{"MixedInList", "SELECT * FROM QZT_SAD WHERE AD_ID IN (1, '2')", "cannot compare a number with a text"},
        RefusalCase{"LikeOnNumber", "SELECT * FROM QZT_SAD WHERE AD_ID LIKE '1%'", "LIKE applies to a text"},
        RefusalCase{"BlobCompared", "SELECT * FROM QZT_SAD WHERE AD_XML = 'x'", "a binary value cannot be compared"},
        RefusalCase{"BlobOrdered", "SELECT * FROM QZT_SAD ORDER BY AD_XML", "cannot be ordered"},
        RefusalCase{"BlobGrouped", "SELECT COUNT(*) FROM QZT_SAD GROUP BY AD_XML", "cannot be grouped"},
        RefusalCase{"BlobCast", "SELECT CAST(AD_XML AS INT) FROM QZT_SAD", "cannot be converted to INT"},
        RefusalCase{"LeftOfNumber", "SELECT LEFT(AD_ID, 2) FROM QZT_SAD", "LEFT takes a text, not a number"},
        RefusalCase{"CountInWhere", "SELECT * FROM QZT_SAD WHERE COUNT(*) = 1", "COUNT(*) is allowed only"},
        RefusalCase{"CountInGroupBy", "SELECT COUNT(*) FROM QZT_SAD GROUP BY COUNT(*)", "COUNT(*) is allowed only"},
        RefusalCase{"StarWithGroupBy", "SELECT * FROM QZT_SAD GROUP BY AD_CNPJ", "only columns of GROUP BY"},
        RefusalCase{"UngroupedWithCount", "SELECT AD_CNPJ, COUNT(*) FROM QZT_SAD", "only columns of GROUP BY"},
        RefusalCase{"UngroupedInOrderBy", "SELECT AD_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_DATA",
                    "ORDER BY may name only columns of GROUP BY"},
        RefusalCase{"ConstantOrderBy", "SELECT * FROM M00 ORDER BY 1", "not a constant"},
        RefusalCase{"ConstantGroupBy", "SELECT COUNT(*) FROM M00 GROUP BY 'x'", "not a constant"},
        RefusalCase{"AmbiguousOrderBy", "SELECT M00_FANT AS N, M00_CNPJ AS N FROM M00 ORDER BY N", "ambiguous"}));

// `nested(33)` and `nestedLeft(33)` are one level past the accepted 32. `nested(200000)` must be
// refused with the same message, not by any other failure. `TooLong` adds the 37 bytes around the
// text to `kMaxStatementBytes`, and the message expects that constant to be 1048576.
INSTANTIATE_TEST_SUITE_P(
    Bounds, RefusedStatements,
    ::testing::Values(
        RefusalCase{"DeepParentheses", nested(33), "nesting deeper than 32 levels"},
        RefusalCase{"VeryDeepParentheses", nested(200000), "nesting deeper than 32 levels"},
        RefusalCase{"DeepFunctions", nestedLeft(33), "nesting deeper than 32 levels"},
        RefusalCase{"TooLong",
                    "SELECT * FROM M00 WHERE M00_FANT = '" + std::string(sql::kMaxStatementBytes, 'a') + "'",
                    "statement longer than 1048576 bytes"},
        RefusalCase{"TooManyColumns", "SELECT *" + [] {
                        // Builds the string from 1001 repetitions of ",*". With the leading `*`
                        // that makes 1002 stars, and M00 has at least M00_FANT and M00_CNPJ, so
                        // the result has at least 2004 columns, above 2000.
                        std::string stars;
                        for (int i = 0; i < 1001; ++i) stars += ",*";
                        return stars;
                    }() + " FROM M00", "more than 2000 result columns"}));

// The accepted side of the same limits: 32 levels of parentheses or of LEFT nesting translate, and
// so does a 1000-byte text literal.
TEST(AcceptedBounds, NestingOf32LevelsAndLongStatementsTranslate) {
    EXPECT_NO_THROW(sql::translateSelect(nested(32), sql::Schema::cloud()));
    EXPECT_NO_THROW(sql::translateSelect(nestedLeft(32), sql::Schema::cloud()));
    const std::string longText = "SELECT * FROM M00 WHERE M00_FANT = '" + std::string(1000, 'a') + "'";
    EXPECT_NO_THROW(sql::translateSelect(longText, sql::Schema::cloud()));
}

}  // namespace
