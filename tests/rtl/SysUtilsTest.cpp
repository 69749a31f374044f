/*
 * Pins down the text and conversion helpers. Trim and the case functions act only on control
 * characters, blanks and ASCII letters, and QuotedStr doubles single quotes. TryStrToInt accepts
 * only a complete, optionally signed decimal that fits an int. StrToFloat, FormatFloat and the
 * month settings follow the locale set through TFormatSettings::useLocale, and the locale tests
 * put back the C locale when they finish.
 */
#include "SysUtils.h"

#include <gtest/gtest.h>

namespace {
// Sets a comma-decimal locale for each test and returns to the C locale afterwards.
struct BrazilianSettings : ::testing::Test {
    void SetUp() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void TearDown() override { TFormatSettings::useLocale(QLocale::c()); }
};
}  // namespace

TEST(TextRules, TrimRemovesControlCharactersAndBlanksOnly) {
    EXPECT_EQ(Trim(QString::fromUtf8("\t\r\n  a b \x01")), QStringLiteral("a b"));
    EXPECT_EQ(Trim(QStringLiteral("   ")), QString());
    // A non-breaking space is not trimmed, so it counts as content at both ends.
    EXPECT_EQ(Trim(QString::fromUtf8("\u00a0x\u00a0")), QString::fromUtf8("\u00a0x\u00a0"));
}

TEST(TextRules, CaseChangesTouchOnlyAsciiLetters) {
    // Accented letters keep their case because only a to z change, so março becomes MARçO.
    EXPECT_EQ(UpperCase(QString::fromUtf8("março ção")), QString::fromUtf8("MARçO çãO"));
    EXPECT_EQ(LowerCase(QString::fromUtf8("ÁBC")), QString::fromUtf8("Ábc"));
}

TEST(TextRules, QuotedStrDoublesInnerQuotes) {
    // Even an empty string gets the enclosing pair of quotes.
    EXPECT_EQ(QuotedStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuotedStr(QString::fromUtf8("copo d'água")), QString::fromUtf8("'copo d''água'"));
}

TEST(Conversions, StrToIntTable) {
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"000123", true, 123}, {"  42", true, 42}, {"-7", true, -7}, {"+7", true, 7},
        {"      ", false, 0}, {"", false, 0}, {"12 ", false, 0}, {"12A", false, 0},
        {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"-2147483648", true, INT_MIN},
    };
    for (const Case& c : cases) {
        // v is checked only when the call reports success, because the table gives no value for
        // failures.
        int v = 0;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // StrToInt is the raising form of the same check.
    EXPECT_THROW(StrToInt(QStringLiteral("ab")), EConvertError);
}

TEST_F(BrazilianSettings, StrToFloatUsesRegionalSeparator) {
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("12,5")), 12.5);
    // Under the comma locale a point is not a decimal separator, and comma grouping such as
    // 1,234,56 fails as well.
    EXPECT_THROW(StrToFloat(QStringLiteral("12.5")), EConvertError);
    EXPECT_THROW(StrToFloat(QStringLiteral("1,234,56")), EConvertError);
    EXPECT_THROW(StrToFloat(QString()), EConvertError);
}

TEST_F(BrazilianSettings, FormatFloatPatterns) {
    struct Case { const char* pattern; double value; const char* text; };
    const Case cases[] = {
        {"#,##0.00", 1234.5, "1.234,50"}, {"#,##0.00", 0.005, "0,01"}, {"#,##0.00", 1e6, "1.000.000,00"},
        {"#,##0.00", -12.345, "-12,35"}, {"#,##0.00", 0, "0,00"}, {"000000", 119, "000119"},
        {"000000", 1234567, "1234567"}, {"########0", 12, "12"}, {"000", 1, "001"},
        {"###,##0.00", 45.9, "45,90"}, {"#,##0.00", 2.5, "2,50"}, {"0", 0.5, "1"}, {"0", -0.5, "-1"},
        {"#,##0.00", 2.675, "2,68"}, {"#,##0.00", 1.005, "1,01"}, {"000000", 999999.5, "1000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromLatin1(c.pattern), c.value), QString::fromLatin1(c.text))
            << c.pattern << " " << c.value;
}

TEST(Conversions, FormatFloatUnderPointDecimalLocale) {
    // Sets the locale by hand rather than through a fixture. A failing EXPECT does not stop the
    // test, so the closing useLocale call still restores C.
    TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), 1234.5), QStringLiteral("1,234.50"));
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("12.5")), 12.5);
    TFormatSettings::useLocale(QLocale::c());
}

TEST_F(BrazilianSettings, MonthNamesAndDateSeparator) {
    // The month lists are zero-based, so index 2 is the third month.
    EXPECT_EQ(FormatSettings().LongMonthNames.at(2), QString::fromUtf8("março"));
    EXPECT_EQ(FormatSettings().ShortMonthNames.at(0), QStringLiteral("jan"));
    EXPECT_EQ(FormatSettings().ShortMonthNames.at(11), QStringLiteral("dez"));
    EXPECT_EQ(FormatSettings().DateSeparator, QLatin1Char('/'));
}
