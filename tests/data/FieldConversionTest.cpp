// Reading and writing field values with the platform's conversions, under
// Brazilian settings (decimal ",") and under settings with a decimal ".".
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "DataTestSupport.h"

using namespace datatest;
using wire::ColumnKind;

namespace {

// Value means the read raised nothing, ConvertError means an EConvertError from a text-to-number
// conversion, and TableError means an EFDException from the field. Exceptions of any other type
// leave outcomeOf and fail the test.
enum class Outcome { Value, ConvertError, TableError };

template <typename F>
Outcome outcomeOf(F&& read) {
    try {
        read();
        return Outcome::Value;
    } catch (const EConvertError&) {
        return Outcome::ConvertError;
    } catch (const EFDException&) {
        return Outcome::TableError;
    }
}

// One row holding a value of every kind the server sends.
class ReceivedRow : public ::testing::Test {
protected:
    // The row holds 24 columns paired with the values by position. The four trailing columns N,
    // NT, ND and NB hold a null of the Int32, text, Double and Blob kinds.
    void SetUp() override {
        table.setName(QStringLiteral("mem"));
        table.AppendData(dataSet(
            {column("I", ColumnKind::Int32), column("L", ColumnKind::Int64), column("A", ColumnKind::AutoInc),
             column("D", ColumnKind::Double), column("DHALF", ColumnKind::Double), column("DNEG", ColumnKind::Double),
             column("DTHIRD", ColumnKind::Double), column("DSUM", ColumnKind::Double),
             column("DTINY", ColumnKind::Double), column("DSMALL", ColumnKind::Double),
             column("DBIG", ColumnKind::Double), column("D15", ColumnKind::Double), column("DE", ColumnKind::Double),
             column("S", ColumnKind::Single), column("STHIRD", ColumnKind::Single), text("T"), text("TDEC"),
             text("TX"), text("TC"), column("B", ColumnKind::Blob), column("N", ColumnKind::Int32), text("NT"),
             column("ND", ColumnKind::Double), column("NB", ColumnKind::Blob)},
            {{num(42), num(5000000000LL), num(7), real(12.5), real(3.5), real(-2.5), real(1.0 / 3), real(0.1 + 0.2),
              real(0.00001), real(0.0001), real(1e15), real(123456789012345.0), real(1.5e-7), real(0.1),
              real(1.0 / 3), str("123"), str("12,5"), str("abc"), str("ção"), str(std::string("\xE9\0x\xFF", 4)),
              null(), null(), null(), null()}}));
    }
    TFDMemTable table;
};

// textBrazil and textDot are AsString under each settings. integer is checked only when
// integerOutcome is Value, and number only when the float outcome for the active settings is
// Value.
struct ReadCase {
    const char* field;
    const char* textBrazil;
    const char* textDot;
    Outcome integerOutcome;
    int integer;
    Outcome floatBrazil;  // AsFloat under Brazilian settings
    Outcome floatDot;
    double number;
};

// L, DBIG and D15 lie beyond the 32-bit range, so AsInteger raises a table error even though
// AsFloat reads them. Display switches to exponent form below 0.0001: DSMALL shows "0,0001" but
// DTINY shows "1E-5". At 15 digits the form also switches: 123456789012345 stays plain, while 1e15
// shows "1E15". TDEC's "12,5" reads as a float only under Brazilian settings, and never as an
// integer.
const ReadCase kReadCases[] = {
    {"I", "42", "42", Outcome::Value, 42, Outcome::Value, Outcome::Value, 42},
    {"L", "5000000000", "5000000000", Outcome::TableError, 0, Outcome::Value, Outcome::Value, 5e9},
    {"A", "7", "7", Outcome::Value, 7, Outcome::Value, Outcome::Value, 7},
    // AsInteger of a floating value rounds halves to the even neighbour.
    {"D", "12,5", "12.5", Outcome::Value, 12, Outcome::Value, Outcome::Value, 12.5},
    {"DHALF", "3,5", "3.5", Outcome::Value, 4, Outcome::Value, Outcome::Value, 3.5},
    {"DNEG", "-2,5", "-2.5", Outcome::Value, -2, Outcome::Value, Outcome::Value, -2.5},
    // Doubles show 15 significant digits, singles 7, in the shortest general form.
    {"DTHIRD", "0,333333333333333", "0.333333333333333", Outcome::Value, 0, Outcome::Value, Outcome::Value, 1.0 / 3},
    {"DSUM", "0,3", "0.3", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0.1 + 0.2},
    {"DTINY", "1E-5", "1E-5", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0.00001},
    {"DSMALL", "0,0001", "0.0001", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0.0001},
    {"DBIG", "1E15", "1E15", Outcome::TableError, 0, Outcome::Value, Outcome::Value, 1e15},
    {"D15", "123456789012345", "123456789012345", Outcome::TableError, 0, Outcome::Value, Outcome::Value,
     123456789012345.0},
    {"DE", "1,5E-7", "1.5E-7", Outcome::Value, 0, Outcome::Value, Outcome::Value, 1.5e-7},
    {"S", "0,1", "0.1", Outcome::Value, 0, Outcome::Value, Outcome::Value, static_cast<double>(0.1f)},
    {"STHIRD", "0,3333333", "0.3333333", Outcome::Value, 0, Outcome::Value, Outcome::Value,
     static_cast<double>(1.0f / 3)},
    // Text reads as a number through StrToInt and the regional StrToFloat.
    {"T", "123", "123", Outcome::Value, 123, Outcome::Value, Outcome::Value, 123},
    {"TDEC", "12,5", "12,5", Outcome::ConvertError, 0, Outcome::Value, Outcome::ConvertError, 12.5},
    {"TX", "abc", "abc", Outcome::ConvertError, 0, Outcome::ConvertError, Outcome::ConvertError, 0},
    {"TC", "ção", "ção", Outcome::ConvertError, 0, Outcome::ConvertError, Outcome::ConvertError, 0},
    {"B", "\xC3\xA9\0x\xC3\xBF", "\xC3\xA9\0x\xC3\xBF", Outcome::TableError, 0, Outcome::TableError,
     Outcome::TableError, 0},
    // Null reads as "", 0 and 0.0.
    {"N", "", "", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0},
    {"NT", "", "", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0},
    {"ND", "", "", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0},
    {"NB", "", "", Outcome::Value, 0, Outcome::Value, Outcome::Value, 0},
};

// The brazil flag only picks the expected column. The settings themselves must already be set by
// the caller, as the two tests do through RegionalSettings.
void checkReads(TFDMemTable& table, bool brazil) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.field);
        const TField& field = table.FieldByName(QString::fromLatin1(c.field));
        const char* expectedText = brazil ? c.textBrazil : c.textDot;
        const QString text = field.AsString();
        // The blob's bytes include a NUL, so its expected text has an explicit length.
        const bool blob = QByteArray(c.field) == "B";
        EXPECT_EQ(text, QString::fromUtf8(expectedText, blob ? 6 : -1));

        int integer = 0;
        // integer keeps 0 when the read throws, so it is compared only for a Value outcome.
        EXPECT_EQ(outcomeOf([&] { integer = field.AsInteger(); }), c.integerOutcome);
        if (c.integerOutcome == Outcome::Value) {
            EXPECT_EQ(integer, c.integer);
        }

        double number = 0;
        const Outcome floatOutcome = brazil ? c.floatBrazil : c.floatDot;
        EXPECT_EQ(outcomeOf([&] { number = field.AsFloat(); }), floatOutcome);
        if (floatOutcome == Outcome::Value) {
            // The single fields expect static_cast<double>(0.1f), not 0.1: a single stores float
            // precision, and AsFloat returns that value widened.
            EXPECT_DOUBLE_EQ(number, c.number);
        }
    }
}

}  // namespace

// RegionalSettings switches back to the C locale when it goes out of scope, so the following tests
// start from neutral settings.
TEST_F(ReceivedRow, ReadsUnderBrazilianSettings) {
    RegionalSettings settings(RegionalSettings::brazil());
    checkReads(table, true);
}

TEST_F(ReceivedRow, ReadsUnderDotDecimalSettings) {
    RegionalSettings settings(RegionalSettings::dotDecimal());
    checkReads(table, false);
}

// AsBytes reads only blob fields. A null blob gives empty bytes, and text or integer fields raise
// EFDException.
TEST_F(ReceivedRow, NullsAndBytes) {
    EXPECT_TRUE(table.FieldByName("N").IsNull());
    EXPECT_TRUE(table.FieldByName("NT").IsNull());
    EXPECT_FALSE(table.FieldByName("I").IsNull());
    EXPECT_EQ(table.FieldByName("B").AsBytes(), QByteArray("\xE9\0x\xFF", 4));
    EXPECT_TRUE(table.FieldByName("NB").AsBytes().isEmpty());
    EXPECT_THROW(table.FieldByName("T").AsBytes(), EFDException);
    EXPECT_THROW(table.FieldByName("I").AsBytes(), EFDException);
}

// Received Text columns take the size passed to text(), 20 by default; the other kinds report size
// 0.
TEST_F(ReceivedRow, TypesAndSizesComeFromTheReceivedColumns) {
    EXPECT_EQ(table.FieldByName("I").DataType(), ftInteger);
    EXPECT_EQ(table.FieldByName("L").DataType(), ftLargeint);
    EXPECT_EQ(table.FieldByName("A").DataType(), ftAutoInc);
    EXPECT_EQ(table.FieldByName("S").DataType(), ftSingle);
    EXPECT_EQ(table.FieldByName("D").DataType(), ftFloat);
    EXPECT_EQ(table.FieldByName("T").DataType(), ftWideString);
    EXPECT_EQ(table.FieldByName("T").Size(), 20);
    EXPECT_EQ(table.FieldByName("B").DataType(), ftBlob);
    EXPECT_EQ(table.FieldByName("I").Size(), 0);
}

namespace {

// A table with declared fields of each kind, in insert state, for the setters.
class DeclaredFields : public ::testing::Test {
protected:
    // Open followed by Append leaves the table in insert state, which the setters need; setting a
    // field in browse state raises "Dataset not in edit or insert mode".
    void SetUp() override {
        table.setName(QStringLiteral("memEdit"));
        table.FieldDefs().Add("ANSI9", ftString, 9);
        table.FieldDefs().Add("FIXED5", ftFixedChar, 5);
        table.FieldDefs().Add("WIDE3", ftWideString, 3);
        table.FieldDefs().Add("FIXEDWIDE3", ftFixedWideChar, 3);
        table.FieldDefs().Add("FREE", ftWideString, 0);
        table.FieldDefs().Add("INT", ftInteger);
        table.FieldDefs().Add("BIG", ftLargeint);
        table.FieldDefs().Add("DBL", ftFloat);
        table.FieldDefs().Add("SGL", ftSingle);
        table.FieldDefs().Add("BLOB", ftBlob);
        table.Open();
        table.Append();
    }
    TFDMemTable table;
};

enum class Setter { String, Integer, Float, Clear };

struct WriteCase {
    const char* field;
    Setter setter;
    const char* text;  // for Setter::String
    // For Setter::Integer the number is cut by static_cast<int>, so 1234567890 and 7 pass through
    // unchanged.
    double number;     // for Setter::Integer (truncated) and Setter::Float
    Outcome outcome;
    bool isNull;
    const char* asString;  // read back under Brazilian settings
};

// ANSI9 given the integer 1234567890 shows "123456789", the text cut to width 9. INT rounds 2.5 to
// 2 and 3.5 to 4, and raises a table error for 1e10, which lies outside the int range. Under
// Brazilian settings DBL rejects "12.5", and BIG rejects "5e9". Every failed set leaves the field
// null. A blob takes text, but raises for numbers.
const WriteCase kWriteCases[] = {
    // Texts longer than the field are stored cut to its width.
    {"ANSI9", Setter::String, "1234567890AB", 0, Outcome::Value, false, "123456789"},
    {"FIXED5", Setter::String, "CANCELADO", 0, Outcome::Value, false, "CANCE"},
    {"WIDE3", Setter::String, "€€€€", 0, Outcome::Value, false, "€€€"},
    {"FIXEDWIDE3", Setter::String, "ab", 0, Outcome::Value, false, "ab"},
    {"FREE", Setter::String, "no width, no cut at all", 0, Outcome::Value, false, "no width, no cut at all"},
    // 8-bit text keeps what the single-byte code page holds.
    {"ANSI9", Setter::String, "ção€", 0, Outcome::Value, false, "ção?"},
    {"ANSI9", Setter::String, "", 0, Outcome::Value, false, ""},
    {"ANSI9", Setter::Integer, nullptr, 1234567890, Outcome::Value, false, "123456789"},
    {"ANSI9", Setter::Float, nullptr, 12.5, Outcome::Value, false, "12,5"},
    // Number fields convert text with StrToInt / the regional StrToFloat; empty text empties them.
    {"INT", Setter::String, "42", 0, Outcome::Value, false, "42"},
    {"INT", Setter::String, "", 0, Outcome::Value, true, ""},
    {"INT", Setter::String, "4,5", 0, Outcome::ConvertError, true, ""},
    {"INT", Setter::Float, nullptr, 2.5, Outcome::Value, false, "2"},
    {"INT", Setter::Float, nullptr, 3.5, Outcome::Value, false, "4"},
    {"INT", Setter::Float, nullptr, 1e10, Outcome::TableError, true, ""},
    {"BIG", Setter::String, "5000000000", 0, Outcome::Value, false, "5000000000"},
    {"BIG", Setter::String, "5e9", 0, Outcome::ConvertError, true, ""},
    {"DBL", Setter::String, "12,5", 0, Outcome::Value, false, "12,5"},
    {"DBL", Setter::String, "12.5", 0, Outcome::ConvertError, true, ""},
    {"DBL", Setter::String, "0", 0, Outcome::Value, false, "0"},
    {"DBL", Setter::String, "", 0, Outcome::Value, true, ""},
    {"DBL", Setter::Integer, nullptr, 7, Outcome::Value, false, "7"},
    {"SGL", Setter::Float, nullptr, 0.1, Outcome::Value, false, "0,1"},
    {"SGL", Setter::String, "45,9", 0, Outcome::Value, false, "45,9"},
    {"BLOB", Setter::String, "é", 0, Outcome::Value, false, "é"},
    {"BLOB", Setter::Float, nullptr, 1, Outcome::TableError, true, ""},
    {"BLOB", Setter::Integer, nullptr, 1, Outcome::TableError, true, ""},
    {"DBL", Setter::Clear, nullptr, 0, Outcome::Value, true, ""},
};

}  // namespace

TEST_F(DeclaredFields, SettersConvertAndCut) {
    RegionalSettings settings(RegionalSettings::brazil());
    for (const WriteCase& c : kWriteCases) {
        // Numeric cases show through std::to_string, for example "INT <- 2.500000".
        SCOPED_TRACE(std::string(c.field) + " <- " + (c.text ? c.text : std::to_string(c.number)));
        // Cancel followed by Append gives each case a fresh null row, so a failed set reads as
        // null instead of the previous case's value.
        table.Cancel();
        table.Append();
        TField& field = table.FieldByName(QString::fromLatin1(c.field));
        const Outcome outcome = outcomeOf([&] {
            switch (c.setter) {
            case Setter::String: field.setAsString(QString::fromUtf8(c.text)); break;
            case Setter::Integer: field.setAsInteger(static_cast<int>(c.number)); break;
            case Setter::Float: field.setAsFloat(c.number); break;
            // The field gets a value first, so that Clear is seen to null a field that held
            // something.
            case Setter::Clear:
                field.setAsFloat(1.0);
                field.Clear();
                break;
            }
        });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(field.IsNull(), c.isNull);
        EXPECT_EQ(field.AsString(), QString::fromUtf8(c.asString));
    }
}

TEST_F(DeclaredFields, StoredValuesSurvivePostAndKeepTheirPrecision) {
    RegionalSettings settings(RegionalSettings::dotDecimal());
    table.FieldByName("SGL").setAsFloat(0.1);
    table.FieldByName("DBL").setAsFloat(0.1);
    // The blob gives back each Latin-1 character as the single byte it came from, not as its UTF-8
    // form.
    table.FieldByName("BLOB").setAsString(QString::fromLatin1("\xE9\xFF"));
    table.Post();
    EXPECT_EQ(table.FieldByName("SGL").AsFloat(), static_cast<double>(0.1f));
    EXPECT_EQ(table.FieldByName("DBL").AsFloat(), 0.1);
    EXPECT_EQ(table.FieldByName("BLOB").AsBytes(), QByteArray("\xE9\xFF"));
    EXPECT_EQ(table.FieldByName("SGL").AsString(), QStringLiteral("0.1"));
}
