// The binary data-set format: exact byte layout, round trips of every kind,
// and refusal of every malformed data set by both encoder and decoder.
#include "ByteWriter.h"
#include "SampleDataSets.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace wire {
namespace {

using ::testing::HasSubstr;

std::string fromHex(std::string_view hex) {
    std::string bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

DataSet withoutName(DataSet ds) {
    ds.name.clear();
    return ds;
}

// ---- exact layout -----------------------------------------------------------

struct LayoutCase {
    const char* label;
    DataSet dataSet;
    const char* hex;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class BinaryLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BinaryLayout, EncodesExactlyTheseBytesAndReadsThemBack) {
    const LayoutCase& c = GetParam();
    EXPECT_EQ(encodeBinary(c.dataSet), fromHex(c.hex));
    EXPECT_EQ(decodeBinary(fromHex(c.hex)), c.dataSet);
}

INSTANTIATE_TEST_SUITE_P(
    Wire, BinaryLayout,
    ::testing::Values(
        LayoutCase{"empty", DataSet{}, "515A4453 0100 00000000 00000000"},
        LayoutCase{"textAndInteger",
                   DataSet{"", {{"N", ColumnKind::Int32, 0, 0}, {"T", ColumnKind::Text, 3, FixedWidth}},
                           {{std::int64_t{258}, std::string("\xc3\xa9")}, {Value{}, std::string("a")}}},
                   "515A4453 0100 02000000"
                   " 0100 4E 01 00000000 00"
                   " 0100 54 06 03000000 01"
                   " 02000000"
                   " 00 02010000 02000000 C3A9"
                   " 01 01000000 61"},
        LayoutCase{"numbers",
                   DataSet{"",
                           {{"A", ColumnKind::AutoInc, 0, 0},
                            {"B", ColumnKind::Int64, 0, ReadOnly},
                            {"C", ColumnKind::Single, 0, 0},
                            {"D", ColumnKind::Double, 0, 0},
                            {"E", ColumnKind::Blob, 0, 0}},
                           {{std::int64_t{-1}, std::int64_t{-2}, 1.0, 1.0, std::string("\x00\xff", 2)}}},
                   "515A4453 0100 05000000"
                   " 0100 41 03 00000000 00"
                   " 0100 42 02 00000000 02"
                   " 0100 43 04 00000000 00"
                   " 0100 44 05 00000000 00"
                   " 0100 45 07 00000000 00"
                   " 01000000"
                   " 00 FFFFFFFF FEFFFFFFFFFFFFFF 0000803F 000000000000F03F 02000000 00FF"},
        LayoutCase{"nineColumnsUseTwoBitmapBytes",
                   DataSet{"",
                           std::vector<Column>(9, Column{"", ColumnKind::Int32, 0, 0}),
                           {Row{Value{}, std::int64_t{5}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
                                Value{}}}},
                   "515A4453 0100 09000000"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 01000000"
                   " FD 01 05000000"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- round trips ------------------------------------------------------------

TEST(BinaryRoundTrip, KeepsEveryKindNullsAndNonAsciiText) {
    const DataSet original = test::everyKind();
    EXPECT_EQ(decodeBinary(encodeBinary(original)), original);
}

TEST(BinaryRoundTrip, KeepsEmptyShapes) {
    DataSet columnsOnly;
    columnsOnly.columns = {{"AD_CNPJ", ColumnKind::Text, 14, FixedWidth}, {"QTD", ColumnKind::Int64, 0, ReadOnly}};
    for (const DataSet& ds : {DataSet{}, columnsOnly}) {
        const DataSet back = decodeBinary(encodeBinary(ds));
        EXPECT_EQ(back, ds);
        EXPECT_TRUE(back.rows.empty());
    }
}

TEST(BinaryRoundTrip, KeepsLargeTextAndBlobWhole) {
    std::string text;
    while (text.size() < 3'000'000) text += "Ação nº 1 \xe2\x82\xac; ";
    std::string blob;
    for (int i = 0; blob.size() < 5'000'000; ++i) blob.push_back(static_cast<char>(i * 7));
    DataSet ds{"", {{"T", ColumnKind::Text, 0, 0}, {"B", ColumnKind::Blob, 0, 0}}, {{text, blob}}};
    EXPECT_EQ(decodeBinary(encodeBinary(ds)), ds);
}

TEST(BinaryRoundTrip, DoesNotCarryTheName) {
    DataSet named = test::small();
    named.name = "memTable";
    EXPECT_EQ(decodeBinary(encodeBinary(named)), withoutName(named));
}

TEST(BinaryRoundTrip, SingleColumnsTravelAsFloats) {
    const double cases[] = {0.1, 3.14159265358979, 1e-45, -123456789.0, std::numeric_limits<float>::max(),
                            std::numeric_limits<double>::infinity()};
    for (double v : cases) {
        DataSet ds{"", {{"V", ColumnKind::Single, 0, 0}}, {{v}}};
        const auto back = std::get<double>(decodeBinary(encodeBinary(ds)).rows[0][0]);
        EXPECT_EQ(back, static_cast<double>(static_cast<float>(v))) << v;
    }
    DataSet nan{"", {{"V", ColumnKind::Single, 0, 0}, {"W", ColumnKind::Double, 0, 0}},
                {{std::nan(""), std::nan("")}}};
    const Row back = decodeBinary(encodeBinary(nan)).rows[0];
    EXPECT_TRUE(std::isnan(std::get<double>(back[0])));
    EXPECT_TRUE(std::isnan(std::get<double>(back[1])));
}

// Widths describe the column; a longer text is kept whole rather than cut or refused.
TEST(BinaryRoundTrip, TextLongerThanItsWidthIsKeptWhole) {
    DataSet ds{"", {{"AD_SERIE", ColumnKind::Text, 3, FixedWidth}}, {{std::string("12345678")}}};
    EXPECT_EQ(decodeBinary(encodeBinary(ds)), ds);
}

// ---- the encoder refuses what the decoder would refuse ----------------------

struct RefusedCase {
    const char* label;
    DataSet dataSet;
    const char* message;
};

DataSet oneColumn(ColumnKind kind, Value value, std::uint32_t size = 0, std::uint8_t flags = 0) {
    return DataSet{"", {{"C", kind, size, flags}}, {{std::move(value)}}};
}

DataSet tooManyCells() {
    DataSet ds;
    ds.columns.assign(kMaxColumns, Column{"C", ColumnKind::Int32, 0, 0});
    ds.rows.resize(kMaxCells / kMaxColumns + 1);
    return ds;
}

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class BinaryEncoderRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(BinaryEncoderRefuses, WithAClearMessage) {
    try {
        encodeBinary(GetParam().dataSet);
        FAIL() << "encoded";
    } catch (const WireError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wire, BinaryEncoderRefuses,
    ::testing::Values(
        RefusedCase{"int32Overflow", oneColumn(ColumnKind::Int32, std::int64_t{1} << 31), "does not fit 32 bits"},
        RefusedCase{"autoIncUnderflow", oneColumn(ColumnKind::AutoInc, -(std::int64_t{1} << 31) - 1),
                    "does not fit 32 bits"},
        RefusedCase{"singleOverflow", oneColumn(ColumnKind::Single, 1e39), "does not fit single precision"},
        RefusedCase{"integerHoldsDouble", oneColumn(ColumnKind::Int64, 1.5), "not an integer"},
        RefusedCase{"doubleHoldsText", oneColumn(ColumnKind::Double, std::string("1")), "not a floating"},
        RefusedCase{"textHoldsInteger", oneColumn(ColumnKind::Text, std::int64_t{1}), "not text or bytes"},
        RefusedCase{"textNotUtf8", oneColumn(ColumnKind::Text, std::string("\xe3 latin-1")), "not valid UTF-8"},
        RefusedCase{"unknownKind", oneColumn(static_cast<ColumnKind>(9), Value{}), "unknown kind 9"},
        RefusedCase{"sizeOnInteger", oneColumn(ColumnKind::Int64, Value{}, 8), "size 8 given for kind Int64"},
        RefusedCase{"unknownFlags", oneColumn(ColumnKind::Text, Value{}, 1, 0x80), "unknown flags"},
        RefusedCase{"fixedWidthBlob", oneColumn(ColumnKind::Blob, Value{}, 0, FixedWidth), "fixed width"},
        RefusedCase{"nameTooLong", DataSet{"", {{std::string(65536, 'x'), ColumnKind::Blob, 0, 0}}, {}},
                    "name longer"},
        RefusedCase{"nameNotUtf8", DataSet{"", {{"\xff", ColumnKind::Blob, 0, 0}}, {}}, "name is not valid"},
        RefusedCase{"shortRow", DataSet{"", {{"A", ColumnKind::Int32, 0, 0}, {"B", ColumnKind::Int32, 0, 0}},
                                        {{std::int64_t{1}}}},
                    "row 0 has 1 values for 2 columns"},
        RefusedCase{"rowsWithoutColumns", DataSet{"", {}, {Row{}}}, "without columns claims 1 rows"},
        RefusedCase{"tooManyColumns",
                    DataSet{"", std::vector<Column>(kMaxColumns + 1, Column{"C", ColumnKind::Int32, 0, 0}), {}},
                    "more than 4096"},
        RefusedCase{"tooManyCells", tooManyCells(), "cells"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- the decoder refuses damaged payloads -----------------------------------

// Header and one column definition, written by hand so each field can lie.
struct Raw {
    ByteWriter w;
    Raw& header(std::uint32_t columns) {
        w.bytes("QZDS");
        w.u16(1);
        w.u32(columns);
        return *this;
    }
    Raw& column(std::string_view name, std::uint8_t kind, std::uint32_t size = 0, std::uint8_t flags = 0) {
        w.u16(static_cast<std::uint16_t>(name.size()));
        w.bytes(name);
        w.u8(kind);
        w.u32(size);
        w.u8(flags);
        return *this;
    }
    Raw& u8(std::uint8_t v) { w.u8(v); return *this; }
    Raw& u32(std::uint32_t v) { w.u32(v); return *this; }
    Raw& bytes(std::string_view v) { w.bytes(v); return *this; }
    std::string take() { return w.take(); }
};

constexpr std::uint8_t kText = static_cast<std::uint8_t>(ColumnKind::Text);
constexpr std::uint8_t kInt32 = static_cast<std::uint8_t>(ColumnKind::Int32);

std::string textRow(std::string_view text) {
    return Raw().header(1).column("T", kText).u32(1).u8(0).u32(static_cast<std::uint32_t>(text.size())).bytes(text)
        .take();
}

struct DamagedCase {
    const char* label;
    std::string bytes;
    const char* message;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

class BinaryDecoderRefuses : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(BinaryDecoderRefuses, WithAClearMessage) {
    try {
        decodeBinary(GetParam().bytes);
        FAIL() << "decoded";
    } catch (const WireError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wire, BinaryDecoderRefuses,
    ::testing::Values(
        DamagedCase{"empty", "", "truncated"},
        DamagedCase{"badMagic", "QZDT" + encodeBinary(DataSet{}).substr(4), "bad magic"},
        DamagedCase{"versionZero", Raw().bytes("QZDS").u8(0).u8(0).u32(0).u32(0).take(), "version 0"},
        DamagedCase{"versionTwo", Raw().bytes("QZDS").u8(2).u8(0).u32(0).u32(0).take(), "version 2"},
        DamagedCase{"tooManyColumns", Raw().header(kMaxColumns + 1).take(), "exceeds 4096"},
        DamagedCase{"columnCountLies", Raw().header(1000).column("A", kInt32).u32(0).take(),
                    "column count 1000 exceeds what the remaining"},
        DamagedCase{"nameLengthLies", Raw().header(1).u8(0xFF).u8(0xFF).bytes("abcdefgh").take(), "column name"},
        DamagedCase{"kindZero", Raw().header(1).column("A", 0).u32(0).take(), "unknown kind 0"},
        DamagedCase{"kindEight", Raw().header(1).column("A", 8).u32(0).take(), "unknown kind 8"},
        DamagedCase{"kindMax", Raw().header(1).column("A", 0xFF).u32(0).take(), "unknown kind 255"},
        DamagedCase{"sizeOnInteger", Raw().header(1).column("A", kInt32, 4).u32(0).take(), "size 4"},
        DamagedCase{"unknownFlags", Raw().header(1).column("A", kText, 1, 0x04).u32(0).take(), "unknown flags"},
        DamagedCase{"fixedWidthInteger", Raw().header(1).column("A", kInt32, 0, FixedWidth).u32(0).take(),
                    "fixed width"},
        DamagedCase{"nameNotUtf8", Raw().header(1).column("\xc0\x80", kText).u32(0).take(), "name is not valid"},
        DamagedCase{"rowsWithoutColumns", Raw().header(0).u32(5).take(), "without columns claims 5 rows"},
        DamagedCase{"rowCountLies", Raw().header(1).column("A", kInt32).u32(100).u8(1).take(),
                    "row count 100 exceeds"},
        DamagedCase{"rowCountHuge", Raw().header(1).column("A", kInt32).u32(0xFFFFFFFF).take(), "cells"},
        DamagedCase{"tooManyCells",
                    [] {
                        Raw raw;
                        raw.header(kMaxColumns);
                        for (std::size_t c = 0; c < kMaxColumns; ++c) raw.column("", kInt32);
                        return raw.u32(kMaxCells / kMaxColumns + 1).take();
                    }(),
                    "cells"},
        DamagedCase{"valueLengthLies",
                    Raw().header(1).column("T", kText).u32(1).u8(0).u32(0xFFFFFFFF).bytes("abc").take(),
                    "value bytes"},
        DamagedCase{"integerCutShort", Raw().header(1).column("A", kInt32).u32(1).u8(0).bytes("\x01\x02").take(),
                    "32-bit integer"},
        DamagedCase{"bitmapPaddingSet", Raw().header(1).column("A", kInt32).u32(1).u8(0x02).u32(7).take(),
                    "bits set past the last column"},
        DamagedCase{"trailingGarbage", encodeBinary(test::small()) + "x", "1 bytes of trailing garbage"},
        DamagedCase{"overlongUtf8", textRow("\xc0\xaf"), "text is not valid UTF-8"},
        DamagedCase{"surrogateUtf8", textRow("\xed\xa0\x80"), "text is not valid UTF-8"},
        DamagedCase{"beyondUnicode", textRow("\xf4\x90\x80\x80"), "text is not valid UTF-8"},
        DamagedCase{"cutUtf8", textRow("ok\xe2\x82"), "text is not valid UTF-8"},
        DamagedCase{"strayContinuation", textRow("\x80"), "text is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BinaryDecoder, AcceptsTheUtf8EdgesThatAreValid) {
    for (std::string_view text : {"\x7f", "\xc2\x80", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
        const DataSet ds = decodeBinary(textRow(text));
        EXPECT_EQ(std::get<std::string>(ds.rows[0][0]), text);
    }
}

TEST(BinaryDecoder, RefusesEveryTruncation) {
    for (const DataSet& sample : {test::small(), test::everyKind()}) {
        const std::string bytes = encodeBinary(sample);
        for (std::size_t length = 0; length < bytes.size(); ++length)
            EXPECT_THROW(decodeBinary(std::string_view(bytes).substr(0, length)), WireError) << length;
    }
}

}  // namespace
}  // namespace wire
