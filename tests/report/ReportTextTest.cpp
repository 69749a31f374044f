// Texts of text objects: splitting into expressions, variable values, and the
// display formats of values.
#include <gtest/gtest.h>

#include <QLocale>

#include "ReportTextParser.h"
#include "SysUtils.h"
#include "TFormatSettings.h"
#include "TfrxVariables.h"
#include "ValueFormatter.h"
#include "RowsDataSource.h"

namespace {

// Renders parts as one line such as "lit(Total: ) sum(L,V,B)", joined by single spaces, so each
// case compares one string; no parts gives an empty string.
QString describe(const std::vector<TextPart>& parts) {
    QStringList out;
    for (const TextPart& p : parts) {
        switch (p.kind) {
        case TextPart::Kind::Literal: out << QStringLiteral("lit(%1)").arg(p.text); break;
        case TextPart::Kind::Variable: out << QStringLiteral("var(%1)").arg(p.text); break;
        case TextPart::Kind::Field: out << QStringLiteral("field(%1,%2)").arg(p.dataSet, p.field); break;
        case TextPart::Kind::Sum: out << QStringLiteral("sum(%1,%2,%3)").arg(p.dataSet, p.field, p.band); break;
        }
    }
    return out.join(QLatin1Char(' '));
}

// Input text and the describe() rendering expected for it.
struct ParseCase {
    const char* text;
    const char* parts;
};

// Spaces inside the brackets and a lowercase "sum" are accepted, so "[ sum( <L.\"F\"> , B ) ]"
// gives sum(L,F,B). A "]" inside a quoted field name does not close the expression (field(L,A]B)).
// A "]" with no opening bracket stays literal. Empty text gives no parts.
TEST(ReportTextParser, SplitsTextIntoLiteralsAndExpressions) {
    const ParseCase cases[] = {
        {"ARQUIVOS XML NFC-e", "lit(ARQUIVOS XML NFC-e)"},
        {"", ""},
        {"[EMPRESA_NOME]", "var(EMPRESA_NOME)"},
        {"[frxDBDataset1.\"AD_VALOR\"]", "field(frxDBDataset1,AD_VALOR)"},
        {"[SUM(<frxDBDataset1.\"AD_VALOR\">,MasterData1)]", "sum(frxDBDataset1,AD_VALOR,MasterData1)"},
        {"[ sum( <L.\"F\"> , B ) ]", "sum(L,F,B)"},
        {"Total: [SUM(<L.\"V\">,B)] em [MES].", "lit(Total: ) sum(L,V,B) lit( em ) var(MES) lit(.)"},
        {"[L.\"A]B\"]", "field(L,A]B)"},
        {"a ] b", "lit(a ] b)"},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(describe(ReportTextParser::parse(QString::fromUtf8(c.text))), QString::fromUtf8(c.parts))
            << c.text;
}

// Each must throw: an unclosed bracket or quote, empty brackets, a name starting with a digit, an
// unquoted or empty field name, a function other than SUM, SUM without its band, and an operator.
TEST(ReportTextParser, RejectsMalformedExpressions) {
    const char* cases[] = {"[EMPRESA_NOME", "x [", "[]", "[1ABC]", "[L.AD_VALOR]", "[L.\"\"]",
                           "[AVG(<L.\"V\">,B)]", "[SUM(<L.\"V\">)]", "[NOME + 'x']", "[L.\"unclosed]"};
    for (const char* text : cases)
        EXPECT_THROW(ReportTextParser::parse(QString::fromUtf8(text)), Exception) << text;
}

struct VariableCase {
    QString value;
    QString shown;
};

// Values built with QuotedStr must evaluate back to the text given, with inner apostrophes,
// leading and trailing blanks kept. UpperCase leaves the ç lowercase here. A value with a line
// break, or anything other than exactly one literal (bare text, an unclosed quote, a
// concatenation, an undoubled inner quote), is shown as written. In every case the result is of
// kind Text.
TEST(TfrxVariables, EvaluatesTextLiteralsBackToTheirText) {
    const VariableCase cases[] = {
        {QuotedStr(QStringLiteral("ACME LTDA")), QStringLiteral("ACME LTDA")},
        {QuotedStr(QStringLiteral("D'AVILA & FILHOS")), QStringLiteral("D'AVILA & FILHOS")},
        {QuotedStr(QStringLiteral("''")), QStringLiteral("''")},
        {QuotedStr(QString()), QString()},
        {QuotedStr(QStringLiteral("  ACME  ")), QStringLiteral("  ACME  ")},
        {QuotedStr(UpperCase(QStringLiteral("março/2025"))), QStringLiteral("MARçO/2025")},
        {QuotedStr(QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 7, 8, ")),
         QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 7, 8, ")},
        // Not evaluated: a line break, or anything that is not one text literal.
        {QuotedStr(QStringLiteral("LINE 1\nLINE 2")), QStringLiteral("'LINE 1\nLINE 2'")},
        {QuotedStr(QStringLiteral("A\r\nB")), QStringLiteral("'A\r\nB'")},
        {QStringLiteral("ACME"), QStringLiteral("ACME")},
        {QStringLiteral("'unclosed"), QStringLiteral("'unclosed")},
        {QStringLiteral("'a' + 'b'"), QStringLiteral("'a' + 'b'")},
        {QStringLiteral("'it's'"), QStringLiteral("'it's'")},
    };
    // A fresh TfrxVariables per case, so no earlier value can answer for "V".
    for (const VariableCase& c : cases) {
        TfrxVariables variables;
        variables.SetVariable(QStringLiteral("V"), c.value);
        const ReportValue shown = variables.evaluate(QStringLiteral("V"));
        EXPECT_EQ(shown.kind, ReportValue::Kind::Text);
        EXPECT_EQ(shown.text, c.shown) << c.value.toStdString();
    }
}

// An unset name evaluates to empty text and is not contained. Setting MES twice keeps Count at 2
// and the later value. value() returns the stored expression with its quotes, while evaluate()
// returns the text.
TEST(TfrxVariables, SettingAgainReplacesAndUnsetShowsEmpty) {
    TfrxVariables variables;
    EXPECT_EQ(variables.evaluate(QStringLiteral("RESUMO")).text, QString());
    EXPECT_FALSE(variables.contains(QStringLiteral("RESUMO")));
    variables.SetVariable(QStringLiteral("MES"), QStringLiteral("'JUNHO/2025'"));
    variables.SetVariable(QStringLiteral("EMPRESA_NOME"), QStringLiteral("'A'"));
    variables.SetVariable(QStringLiteral("MES"), QStringLiteral("'JULHO/2025'"));
    EXPECT_EQ(variables.Count(), 2);
    EXPECT_EQ(variables.evaluate(QStringLiteral("MES")).text, QStringLiteral("JULHO/2025"));
    EXPECT_EQ(variables.value(QStringLiteral("MES")), QStringLiteral("'JULHO/2025'"));
    // Names are compared exactly.
    EXPECT_EQ(variables.evaluate(QStringLiteral("mes")).text, QString());
}

// A number DisplayFormat with the given pattern; the decimal separator stays null unless one is
// passed, and the thousand separator is never set.
DisplayFormat numberFormat(const char* pattern, QChar decimalSeparator = QChar()) {
    DisplayFormat f;
    f.isNumber = true;
    f.pattern = QString::fromLatin1(pattern);
    f.decimalSeparator = decimalSeparator;
    return f;
}

struct FormatCase {
    ReportValue value;
    DisplayFormat format;
    QString shown;
};

// TearDown puts back Brazilian Portuguese settings after every test, so a test that switches
// locale cannot change the next one; the expectations assume that locale, e.g. 12.5 without a
// format shows "12,5".
class ValueFormatterTest : public ::testing::Test {
protected:
    void TearDown() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
};

TEST_F(ValueFormatterTest, ShowsValuesInTheirDisplayFormats) {
    const DisplayFormat none;
    const DisplayFormat whole = numberFormat("########0");
    const DisplayFormat series = numberFormat("000");
    const DisplayFormat money = numberFormat("###,##0.00", QLatin1Char('.'));
    const FormatCase cases[] = {
        {text(QStringLiteral("012")), whole, QStringLiteral("12")},
        {text(QStringLiteral("012       ")), whole, QStringLiteral("12")},
        {text(QStringLiteral("1")), series, QStringLiteral("001")},
        {text(QStringLiteral("1234")), series, QStringLiteral("1234")},
        {number(12.5), money, QStringLiteral("12.50")},
        {number(0), money, QStringLiteral("0.00")},
        {number(0.125), money, QStringLiteral("0.13")},
        {number(-5.5), money, QStringLiteral("-5.50")},
        {number(1234567.891), money, QStringLiteral("1.234.567.89")},
        // Empty values: a number shows 0 in its format, a text nothing.
        {nullNumber(), money, QStringLiteral("0.00")},
        {nullNumber(), series, QStringLiteral("000")},
        {nullNumber(), none, QStringLiteral("0")},
        {nullText(), whole, QString()},
        {text(QString()), whole, QString()},
        // A value that is not a number shows unchanged.
        {text(QStringLiteral("12A")), whole, QStringLiteral("12A")},
        {text(QStringLiteral("12.5")), money, QStringLiteral("12.5")},  // "." is no Brazilian decimal separator
        {text(QStringLiteral("12,5")), money, QStringLiteral("12.50")},
        // Without a format.
        {number(12.5), none, QStringLiteral("12,5")},
        {number(42), none, QStringLiteral("42")},
        {text(QStringLiteral("CFe3525")), none, QStringLiteral("CFe3525")},
    };
    // On failure, shows the number or the text of the value, followed by the pattern.
    for (const FormatCase& c : cases)
        EXPECT_EQ(ValueFormatter::format(c.value, c.format), c.shown)
            << (c.value.kind == ReportValue::Kind::Number ? QString::number(c.value.number) : c.value.text).toStdString()
            << " as " << c.format.pattern.toStdString();
}

TEST_F(ValueFormatterTest, GroupSeparatorFollowsTheRegionalSettings) {
    const DisplayFormat money = numberFormat("###,##0.00", QLatin1Char('.'));
    EXPECT_EQ(ValueFormatter::format(number(1234.5), money), QStringLiteral("1.234.50"));
    TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ValueFormatter::format(number(1234.5), money), QStringLiteral("1,234.50"));
    EXPECT_EQ(ValueFormatter::format(text(QStringLiteral("1234.5")), money), QStringLiteral("1,234.50"));
}

// numberOf gives 0 for empty values of either kind and for text that is not a number. "0,25" reads
// with the Brazilian decimal comma as 0.25.
TEST_F(ValueFormatterTest, SumsCountEmptyAndNonNumericValuesAsZero) {
    EXPECT_EQ(ValueFormatter::numberOf(number(20.5)), 20.5);
    EXPECT_EQ(ValueFormatter::numberOf(nullNumber()), 0);
    EXPECT_EQ(ValueFormatter::numberOf(nullText()), 0);
    EXPECT_EQ(ValueFormatter::numberOf(text(QStringLiteral("12A"))), 0);
    EXPECT_EQ(ValueFormatter::numberOf(text(QStringLiteral("0,25"))), 0.25);
}

}  // namespace
