/*
 * Checks the Currency amount type, which the tests build from a signed 64-bit count of
 * ten-thousandths through FromUnits, so units(125000) is 12.5. The tests cover exact arithmetic
 * that raises instead of wrapping, parsing of XML decimal text with rounding half away from zero
 * at the fifth decimal, and conversion to and from amount text and FormatCurr patterns. The
 * locale-dependent suites use fixtures that set TFormatSettings to a chosen locale in SetUp and
 * restore the C locale in TearDown, so each case sees its separators and later tests start from C.
 */
#include "Currency.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// The int64 bounds are also the ends of the Currency range: kMax units reads as
// 922337203685477.5807 and kMin as -922337203685477.5808, as the parsing and text tables show.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Takes raw ten-thousandths, so units(10000) is 1.0 and units(1) is 0.0001.
Currency units(std::int64_t u) { return Currency::FromUnits(u); }

using Result = Currency::ParseResult;

// Uses a comma as the decimal separator and a dot for grouping, as the 1.234,50 expectations show.
struct BrazilianSettings : ::testing::Test {
    void SetUp() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void TearDown() override { TFormatSettings::useLocale(QLocale::c()); }
};
// Uses a point as the decimal separator and a comma for grouping, as the 1,234.50 expectation
// shows.
struct PointSettings : ::testing::Test {
    void SetUp() override { TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { TFormatSettings::useLocale(QLocale::c()); }
};
}  // namespace

TEST(CurrencyArithmetic, ExactSumsAndDifferences) {
    // 0.1 + 0.2 is exactly 0.3 in ten-thousandths, unlike in binary floating point.
    EXPECT_EQ(units(1000) + units(2000), units(3000));
    EXPECT_EQ(units(1000) - units(2500), units(-1500));
    EXPECT_EQ(-units(5), units(-5));
    Currency total;
    // A thousand single-unit additions stay exact, so the total ends at 1000 units, which is 0.1.
    for (int i = 0; i < 1000; ++i) total += units(1);
    EXPECT_EQ(total, units(1000));
    // Dropping below zero keeps the signed count: 1000 - 1001 leaves -1 unit.
    total -= units(1001);
    EXPECT_EQ(total.Units(), -1);
    EXPECT_DOUBLE_EQ(units(125000).ToDouble(), 12.5);
    // Extreme operands do not throw when the result fits: kMax + kMin is -1 because int64 has one
    // more negative value than positive.
    EXPECT_EQ(units(kMax) + units(kMin), units(-1));
}

TEST(CurrencyArithmetic, LeavingTheRangeRaisesInsteadOfWrapping) {
    // Each case lands outside int64: kMax+1, kMin-1, kMin-1 again by subtraction, kMax+1 by
    // subtraction, 0-kMin (whose result would be kMax+1) and kMax+kMax.
    struct Case { std::int64_t a; char op; std::int64_t b; };
    const Case cases[] = {
        {kMax, '+', 1}, {kMin, '+', -1}, {kMin, '-', 1}, {kMax, '-', -1}, {0, '-', kMin}, {kMax, '+', kMax},
    };
    for (const Case& c : cases) {
        if (c.op == '+')
            EXPECT_THROW(units(c.a) + units(c.b), ECurrencyRangeError) << c.a << c.op << c.b;
        else
            EXPECT_THROW(units(c.a) - units(c.b), ECurrencyRangeError) << c.a << c.op << c.b;
    }
    // Negating kMin is the one negation with no representable result, so unary minus raises too.
    EXPECT_THROW(-units(kMin), ECurrencyRangeError);
    // Catches through the Exception base to check the message prefix that the range error carries.
    try {
        (void)(units(kMax) + units(1));
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Amount out of range"))) << e.what();
    }
}

TEST(CurrencyParsing, XmlDecimalTexts) {
    struct Case { const char* text; Result result; std::int64_t units; };
    // The rows trace the rounding. 0.00005 rounds up to 1 unit and 0.000049999 rounds down to 0.
    // 1.99995 carries into the integer part and gives 20000. Near the top, .58069 rounds down to
    // kMax, while .58075 rounds to .5808, one past kMax, and so gives OutOfRange. Outer
    // whitespace, a leading plus, leading zeros and a missing integer or fraction digit are
    // accepted. Commas, exponents, inner blanks, doubled signs and non-ASCII digits are refused.
    const Case cases[] = {
        {"10.00", Result::Ok, 100000},
        {"0.5", Result::Ok, 5000},
        {"-3", Result::Ok, -30000},
        {"+3", Result::Ok, 30000},
        {".5", Result::Ok, 5000},
        {"7.", Result::Ok, 70000},
        {" \n 12.34\t", Result::Ok, 123400},
        {"0.0001", Result::Ok, 1},
        {"0.00005", Result::Ok, 1},        // half rounds away from zero
        {"0.000049999", Result::Ok, 0},
        {"-0.00005", Result::Ok, -1},
        {"1.99995", Result::Ok, 20000},    // carry through every decimal
        {"0000012.5000000", Result::Ok, 125000},
        {"922337203685477.5807", Result::Ok, kMax},
        {"-922337203685477.5808", Result::Ok, kMin},
        {"922337203685477.5808", Result::OutOfRange, 0},
        {"922337203685477.58069", Result::Ok, kMax},
        {"922337203685477.58075", Result::OutOfRange, 0},  // rounds past the top
        {"-922337203685477.58084", Result::Ok, kMin},
        {"-922337203685477.58085", Result::OutOfRange, 0},
        {"99999999999999999999999999", Result::OutOfRange, 0},
        {"", Result::NotANumber, 0},
        {"   ", Result::NotANumber, 0},
        {"-", Result::NotANumber, 0},
        {".", Result::NotANumber, 0},
        {"12,50", Result::NotANumber, 0},
        {"1.234.56", Result::NotANumber, 0},
        {"1e3", Result::NotANumber, 0},
        {"12 3", Result::NotANumber, 0},
        {"--1", Result::NotANumber, 0},
        {"abc", Result::NotANumber, 0},
        {"\xd9\xa3", Result::NotANumber, 0},  // a non-ASCII digit
    };
    for (const Case& c : cases) {
        // Seeded with -42 so that a failed parse can be told apart from one that wrote zero.
        Currency value = units(-42);
        const Result result = Currency::ParseXml(QString::fromUtf8(c.text), value);
        EXPECT_EQ(result, c.result) << c.text;
        if (result == Result::Ok) {
            EXPECT_EQ(value.Units(), c.units) << c.text;
        } else {
            EXPECT_EQ(value.Units(), -42) << c.text;  // untouched on failure
        }
    }
}

TEST_F(BrazilianSettings, AmountTextIsMinimalAndReadsBackExactly) {
    struct Case { std::int64_t units; const char* text; };
    // The text keeps only the digits it needs: trailing fraction zeros and a bare comma are
    // dropped, so 100000 units prints as 10. Each text also parses back to the same units,
    // including at both int64 bounds.
    const Case cases[] = {
        {12345000, "1234,5"}, {100000, "10"}, {1, "0,0001"}, {0, "0"}, {-5000, "-0,5"},
        {-1, "-0,0001"}, {125000, "12,5"}, {kMax, "922337203685477,5807"}, {kMin, "-922337203685477,5808"},
    };
    for (const Case& c : cases) {
        const QString text = units(c.units).ToAmountText();
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.units;
        EXPECT_EQ(Currency::FromAmountText(text).Units(), c.units) << c.text;
    }
}

TEST_F(BrazilianSettings, AmountTextThatIsNotANumberReadsAsZero) {
    // Any text that is not the locale's plain number form reads as zero rather than raising.
    // Examples are a point decimal under the comma locale, grouping marks, an equals sign and
    // trailing letters.
    for (const char* text : {"", "abc", "12.5", "1.234,5", "5102=3", "12,5x"})
        EXPECT_EQ(Currency::FromAmountText(QString::fromLatin1(text)).Units(), 0) << text;
    // Well-formed text that is too large still raises: 10^15 is above the largest whole amount,
    // 922337203685477.
    EXPECT_THROW(Currency::FromAmountText(QStringLiteral("1000000000000000")), ECurrencyRangeError);
}

TEST_F(PointSettings, AmountTextFollowsTheRegionalSeparator) {
    EXPECT_EQ(units(12345000).ToAmountText(), QStringLiteral("1234.5"));
    EXPECT_EQ(Currency::FromAmountText(QStringLiteral("1234.5")).Units(), 12345000);
    // Under the point locale the comma form is not a number, so it reads as zero, the mirror of
    // the Brazilian case.
    EXPECT_EQ(Currency::FromAmountText(QStringLiteral("1234,5")).Units(), 0);
    EXPECT_EQ(FormatCurr(QStringLiteral("#,##0.00"), units(12345000)), QStringLiteral("1,234.50"));
}

TEST_F(BrazilianSettings, FormatCurrIsExactAndRoundsHalfAwayFromZero) {
    struct Case { const char* pattern; std::int64_t units; const char* text; };
    // Rounding works on the exact unit count. 50 units is 0.005 and gives 0,01, 49 units gives
    // 0,00, and -50 rounds away from zero to -0,01. kMax and kMin both end in ,58 because the
    // dropped 07 and 08 are below half of the last shown digit.
    const Case cases[] = {
        {"#,##0.00", 12345000, "1.234,50"},
        {"#,##0.00", 50, "0,01"},              // 0.005
        {"#,##0.00", 49, "0,00"},
        {"#,##0.00", -50, "-0,01"},
        {"#,##0.00", 10000000000, "1.000.000,00"},
        {"#,##0.00", 0, "0,00"},
        {"#,##0.00", -15000, "-1,50"},
        {"#,##0.00", 1, "0,00"},
        {"#,##0.00", kMax, "922.337.203.685.477,58"},
        {"#,##0.00", kMin, "-922.337.203.685.477,58"},
        // 2^53 + 1 units: a double would lose the last digit.
        {"0.0000", 9007199254740993, "900719925474,0993"},
        {"###,##0.00", 459000, "45,90"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCurr(QString::fromLatin1(c.pattern), units(c.units)), QString::fromLatin1(c.text))
            << c.pattern << " " << c.units;
}
