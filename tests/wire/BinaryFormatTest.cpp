// The binary data-set format: exact byte layout, round trips of every kind,
// and refusal of every malformed data set by both encoder and decoder.
#include "BinaryFormat.h"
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

// Turns the spaced hex of the layout tables into raw bytes. Spaces are dropped, then each pair of
// digits becomes one byte. The i + 1 bound ignores a trailing odd digit, and a pair that is not
// hex makes std::stoi throw.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The binary form keeps no data-set name, so the expected result of a round trip is the input with
// its name cleared.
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

// Lets gtest print a case by its label instead of dumping the whole data set and hex string.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.label; }

class BinaryLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BinaryLayout, EncodesExactlyTheseBytesAndReadsThemBack) {
    const LayoutCase& c = GetParam();
    // Both directions are checked: the encoder must produce exactly these bytes, and decoding them
    // must give the data set back. Every table entry has an empty name, so nothing is lost on the
    // way.
    EXPECT_EQ(encodeBinary(c.dataSet), fromHex(c.hex));
    EXPECT_EQ(decodeBinary(fromHex(c.hex)), c.dataSet);
}

// The tables follow the field order that Raw below writes by hand. The header holds magic, a
// 16-bit version and a 32-bit column count. Each column holds a 16-bit name length, the name, a
// kind byte, a 32-bit size and a flags byte. Each row block holds a 32-bit row count, a 32-bit
// byte length and the rows, and the list ends with a zero row count and a 64-bit total. Multi-byte
// numbers are written least significant byte first.
INSTANTIATE_TEST_SUITE_P(
    Wire, BinaryLayout,
    ::testing::Values(
        LayoutCase{"empty", DataSet{}, "515A4453 0200 00000000 00000000 0000000000000000"},
        LayoutCase{"columnsWithoutRows", DataSet{"", {{"N", ColumnKind::Int64, 0, ReadOnly}}, {}},
                   "515A4453 0200 01000000 0100 4E 02 00000000 02 00000000 0000000000000000"},
        LayoutCase{"textAndInteger",
                   DataSet{"", {{"N", ColumnKind::Int32, 0, 0}, {"T", ColumnKind::Text, 3, FixedWidth}},
                           {{std::int64_t{258}, std::string("\xc3\xa9")}, {Value{}, std::string("a")}}},
                   "515A4453 0200 02000000"
                   " 0100 4E 01 00000000 00"
                   " 0100 54 06 03000000 01"
                   " 02000000 11000000"
                   " 00 02010000 02000000 C3A9"
                   " 01 01000000 61"
                   " 00000000 0200000000000000"},
        LayoutCase{"numbers",
                   DataSet{"",
                           {{"A", ColumnKind::AutoInc, 0, 0},
                            {"B", ColumnKind::Int64, 0, ReadOnly},
                            {"C", ColumnKind::Single, 0, 0},
                            {"D", ColumnKind::Double, 0, 0},
                            {"E", ColumnKind::Blob, 0, 0}},
                           {{std::int64_t{-1}, std::int64_t{-2}, 1.0, 1.0, std::string("\x00\xff", 2)}}},
                   "515A4453 0200 05000000"
                   " 0100 41 03 00000000 00"
                   " 0100 42 02 00000000 02"
                   " 0100 43 04 00000000 00"
                   " 0100 44 05 00000000 00"
                   " 0100 45 07 00000000 00"
                   " 01000000 1F000000"
                   " 00 FFFFFFFF FEFFFFFFFFFFFFFF 0000803F 000000000000F03F 02000000 00FF"
                   " 00000000 0100000000000000"},
        LayoutCase{"nineColumnsUseTwoBitmapBytes",
                   DataSet{"",
                           std::vector<Column>(9, Column{"", ColumnKind::Int32, 0, 0}),
                           {Row{Value{}, std::int64_t{5}, Value{}, Value{}, Value{}, Value{}, Value{}, Value{},
                                Value{}}}},
                   "515A4453 0200 09000000"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 0000 01 00000000 00 0000 01 00000000 00 0000 01 00000000 00"
                   " 01000000 06000000"
                   " FD 01 05000000"
                   " 00000000 0100000000000000"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- round trips ------------------------------------------------------------

TEST(BinaryRoundTrip, KeepsEveryKindNullsAndNonAsciiText) {
    const DataSet original = test::everyKind();
    EXPECT_EQ(decodeBinary(encodeBinary(original)), original);
}

TEST(BinaryRoundTrip, KeepsEmptyShapes) {
    DataSet columnsOnly;
    columnsOnly.columns = {{"AD_CNPJ", ColumnKind::Text, 14, FixedWidth}, {"QTD", ColumnKind::Int64, 0, ReadOnly}};
    // Both an empty data set and one with columns but no rows must survive. The second must also
    // keep its column sizes and flags, though no row uses them.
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
    // Multiplying by 7, which shares no factor with 256, makes the char values cycle through every
    // byte value. The text repeats multi-byte UTF-8 characters.
    for (int i = 0; blob.size() < 5'000'000; ++i) blob.push_back(static_cast<char>(i * 7));
    DataSet ds{"", {{"T", ColumnKind::Text, 0, 0}, {"B", ColumnKind::Blob, 0, 0}}, {{text, blob}}};
    EXPECT_EQ(decodeBinary(encodeBinary(ds)), ds);
}

TEST(BinaryRoundTrip, DoesNotCarryTheName) {
    DataSet named = test::small();
    // A name is set on purpose so that its loss on the way shows.
    named.name = "memTable";
    EXPECT_EQ(decodeBinary(encodeBinary(named)), withoutName(named));
}

TEST(BinaryRoundTrip, SingleColumnsTravelAsFloats) {
    const double cases[] = {0.1, 3.14159265358979, 1e-45, -123456789.0, std::numeric_limits<float>::max(),
                            std::numeric_limits<double>::infinity()};
    for (double v : cases) {
        DataSet ds{"", {{"V", ColumnKind::Single, 0, 0}}, {{v}}};
        const auto back = std::get<double>(decodeBinary(encodeBinary(ds)).rows[0][0]);
        // The expected value is the input rounded to float and widened back. So 0.1 returns as the
        // float nearest 0.1 and 1e-45 as a tiny float, while float max and infinity come back
        // unchanged.
        EXPECT_EQ(back, static_cast<double>(static_cast<float>(v))) << v;
    }
    // NaN never compares equal to itself, so this case checks with isnan instead of equality, for
    // both a Single and a Double column.
    DataSet nan{"", {{"V", ColumnKind::Single, 0, 0}, {"W", ColumnKind::Double, 0, 0}},
                {{std::nan(""), std::nan("")}}};
    const Row back = decodeBinary(encodeBinary(nan)).rows[0];
    EXPECT_TRUE(std::isnan(std::get<double>(back[0])));
    EXPECT_TRUE(std::isnan(std::get<double>(back[1])));
}

// Widths describe the column; a longer text is kept whole rather than cut or refused.
TEST(BinaryRoundTrip, TextLongerThanItsWidthIsKeptWhole) {
    // The column has width 3 with FixedWidth, yet the eight-character text must return unchanged.
    DataSet ds{"", {{"AD_SERIE", ColumnKind::Text, 3, FixedWidth}}, {{std::string("12345678")}}};
    EXPECT_EQ(decodeBinary(encodeBinary(ds)), ds);
}

// ---- the encoder refuses what the decoder would refuse ----------------------

struct RefusedCase {
    const char* label;
    DataSet dataSet;
    const char* message;
};

// Builds a data set with one column named C and one row holding the given value. Size and flags
// default to 0.
DataSet oneColumn(ColumnKind kind, Value value, std::uint32_t size = 0, std::uint8_t flags = 0) {
    return DataSet{"", {{"C", kind, size, flags}}, {{std::move(value)}}};
}

// Uses the column limit and one row more than kMaxCells / kMaxColumns. Because that division
// rounds down, rows times columns then exceeds kMaxCells. The rows stay empty, and the expected
// message shows that the cell limit is reported before any row is checked for width.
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
        // FAIL() ends the test if encoding succeeds. Only WireError is caught, so any other
        // exception escapes and gtest reports it as a failure.
        FAIL() << "encoded";
    } catch (const WireError& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// The 32-bit kinds are checked at both ends: 2^31 is one past the largest Int32 value, and -2^31 -
// 1 is one below the smallest AutoInc value. 1e39 lies beyond float's finite range. Cases with a
// null Value{} leave only the column definition to be at fault. The expected text for kMaxColumns
// + 1 shows that the limit is 4096.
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

// Header, column definitions, blocks and end marker, written by hand so each
// field can lie.
struct Raw {
    // Each method appends one field group in the order the decoder reads them and returns *this so
    // cases can chain. The loose u8, u32 and bytes writers let a case stop mid-structure, or put a
    // wrong value where a count or length belongs.
    ByteWriter w;
    // The version defaults to 2, which is what encodeBinary writes in the layout tables above.
    Raw& header(std::uint32_t columns, std::uint16_t version = 2) {
        w.bytes("QZDS");
        w.u16(version);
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
    Raw& block(std::uint32_t rows, std::string_view bytes) {
        w.u32(rows);
        w.u32(static_cast<std::uint32_t>(bytes.size()));
        w.bytes(bytes);
        return *this;
    }
    // The end marker is a block header with zero rows, followed by the 64-bit total of all rows
    // read.
    Raw& end(std::uint64_t total) {
        w.u32(0);
        w.u64(total);
        return *this;
    }
    Raw& u8(std::uint8_t v) { w.u8(v); return *this; }
    Raw& u32(std::uint32_t v) { w.u32(v); return *this; }
    Raw& bytes(std::string_view v) { w.bytes(v); return *this; }
    std::string take() { return w.take(); }
};

// The kinds are cast to the single byte that a column record stores.
constexpr std::uint8_t kText = static_cast<std::uint8_t>(ColumnKind::Text);
constexpr std::uint8_t kInt32 = static_cast<std::uint8_t>(ColumnKind::Int32);

// The bytes of one row of a single Int32 column holding 7.
const std::string kIntRow("\x00\x07\x00\x00\x00", 5);

// header returns a reference into the temporary Raw. std::move makes the return move-construct the
// result instead of copying it.
Raw intColumn() { return std::move(Raw().header(1).column("A", kInt32)); }

// Builds a whole, well-formed data set of one Text column and one row, so only the text bytes can
// be wrong. The inner Raw writes the row as a zero null-bitmap byte, the 32-bit length and then
// the text.
std::string textRow(std::string_view text) {
    return Raw().header(1).column("T", kText).block(1, Raw().u8(0).u32(static_cast<std::uint32_t>(text.size()))
                                                           .bytes(text).take())
        .end(1).take();
}

struct DamagedCase {
    const char* label;
    std::string bytes;
    const char* message;
    // Where the streaming reader, bound by its limit rather than by the bytes
    // at hand, sees the damage later and says so differently.
    const char* streamingMessage = nullptr;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

class BinaryDecoderRefuses : public ::testing::TestWithParam<DamagedCase> {};

// Both the whole-buffer reader and the streaming payload reader refuse, alike.
TEST_P(BinaryDecoderRefuses, WithAClearMessage) {
    EXPECT_THAT([&] { decodeBinary(GetParam().bytes); },
                ::testing::ThrowsMessage<WireError>(HasSubstr(GetParam().message)));
    // Most cases expect the same message from both readers; streamingMessage overrides it only
    // where the two differ.
    const char* streaming = GetParam().streamingMessage ? GetParam().streamingMessage : GetParam().message;
    // The same bytes are deflated and then Base64-encoded, which is the chain decodePayload
    // undoes, so the damage reaches its binary reader unchanged.
    EXPECT_THAT([&] { decodePayload(encodeBase64(deflateZlib(GetParam().bytes))); },
                ::testing::ThrowsMessage<WireError>(HasSubstr(streaming)));
}

// Some traces: in rowCountLies, 100 rows cannot fit the 5 bytes of one kIntRow. In
// rowsShortOfTheBlock, one row reads 5 of 7 bytes and leaves 2. In rowsPastTheBlock, the second
// row finds 3 bytes, one for the bitmap and too few for its integer. In nameLengthLies, the two
// 0xFF bytes stand where column() puts the 16-bit name length, claiming far more than the 8 bytes
// that follow.
INSTANTIATE_TEST_SUITE_P(
    Wire, BinaryDecoderRefuses,
    ::testing::Values(
        DamagedCase{"empty", "", "truncated"},
        DamagedCase{"badMagic", "QZDT" + encodeBinary(DataSet{}).substr(4), "bad magic"},
        DamagedCase{"versionZero", Raw().header(0, 0).end(0).take(), "version 0"},
        DamagedCase{"versionOne", Raw().header(0, 1).u32(0).take(), "version 1"},
        DamagedCase{"versionThree", Raw().header(0, 3).end(0).take(), "version 3"},
        DamagedCase{"tooManyColumns", Raw().header(kMaxColumns + 1).take(), "exceeds 4096"},
        DamagedCase{"columnCountLies", Raw().header(1000).column("A", kInt32).end(0).take(),
                    "column count 1000 exceeds what the remaining", "column 1"},
        DamagedCase{"nameLengthLies", Raw().header(1).u8(0xFF).u8(0xFF).bytes("abcdefgh").take(), "column name"},
        DamagedCase{"kindZero", Raw().header(1).column("A", 0).end(0).take(), "unknown kind 0"},
        DamagedCase{"kindEight", Raw().header(1).column("A", 8).end(0).take(), "unknown kind 8"},
        DamagedCase{"kindMax", Raw().header(1).column("A", 0xFF).end(0).take(), "unknown kind 255"},
        DamagedCase{"sizeOnInteger", Raw().header(1).column("A", kInt32, 4).end(0).take(), "size 4"},
        DamagedCase{"unknownFlags", Raw().header(1).column("A", kText, 1, 0x04).end(0).take(), "unknown flags"},
        DamagedCase{"fixedWidthInteger", Raw().header(1).column("A", kInt32, 0, FixedWidth).end(0).take(),
                    "fixed width"},
        DamagedCase{"nameNotUtf8", Raw().header(1).column("\xc0\x80", kText).end(0).take(), "name is not valid"},
        DamagedCase{"blockWithoutColumns", Raw().header(0).block(5, "xxxxx").end(5).take(),
                    "without columns claims 5 rows"},
        DamagedCase{"rowCountLies", intColumn().block(100, kIntRow).end(100).take(),
                    "row count exceeds what its 5 bytes can hold"},
        DamagedCase{"rowCountHuge", intColumn().u32(0xFFFFFFFF).u32(5).bytes(kIntRow).take(), "cells"},
        DamagedCase{"tooManyCells",
                    [] {
                        // Declares kMaxColumns nameless Int32 columns, then writes only the first
                        // block's row count. The cell limit must be caught from that count alone,
                        // before any block length or row exists.
                        Raw raw;
                        raw.header(kMaxColumns);
                        for (std::size_t c = 0; c < kMaxColumns; ++c) raw.column("", kInt32);
                        return raw.u32(kMaxCells / kMaxColumns + 1).take();
                    }(),
                    "cells"},
        DamagedCase{"blockLengthZero", intColumn().block(1, "").end(1).take(), "length 0"},
        DamagedCase{"blockLengthBeyondTheMaximum",
                    intColumn().u32(1).u32(static_cast<std::uint32_t>(format::kMaxBlockBytes) + 1).take(),
                    "exceeds 1073741824"},
        DamagedCase{"blockLengthBeyondTheInput", intColumn().u32(1).u32(1000).bytes(kIntRow).end(1).take(),
                    "length 1000 exceeds what the remaining", "row block needs 1000 bytes"},
        DamagedCase{"rowsShortOfTheBlock", intColumn().block(1, kIntRow + "xx").end(1).take(),
                    "leaves 2 of its 7 bytes unread"},
        DamagedCase{"rowsPastTheBlock", intColumn().block(2, kIntRow + kIntRow.substr(0, 3)).end(2).take(),
                    "row block ends early: 32-bit integer"},
        DamagedCase{"valueLengthLies",
                    Raw().header(1).column("T", kText).block(1, Raw().u8(0).u32(0xFFFFFFFF).bytes("abc").take())
                        .end(1).take(),
                    "value bytes"},
        DamagedCase{"integerCutShort", intColumn().block(1, kIntRow.substr(0, 3)).end(1).take(),
                    "32-bit integer"},
        DamagedCase{"bitmapPaddingSet", intColumn().block(1, Raw().u8(0x02).u32(7).take()).end(1).take(),
                    "bits set past the last column"},
        DamagedCase{"totalTooLarge", intColumn().block(1, kIntRow).end(2).take(),
                    "total row count 2 does not match the 1 rows read"},
        DamagedCase{"totalTooSmall", intColumn().block(1, kIntRow).block(1, kIntRow).end(1).take(),
                    "total row count 1 does not match the 2 rows read"},
        // A block of zero rows is the end marker: what follows is read as the total.
        DamagedCase{"emptyBlockEndsTheRows", intColumn().block(0, kIntRow).end(1).take(), "does not match"},
        DamagedCase{"noEndMarker", intColumn().block(1, kIntRow).take(), "has no end marker"},
        DamagedCase{"endMarkerCut", intColumn().block(1, kIntRow).u32(0).u32(1).take(),
                    "truncated: total row count"},
        DamagedCase{"trailingGarbage", encodeBinary(test::small()) + "x", "1 bytes of trailing garbage"},
        DamagedCase{"overlongUtf8", textRow("\xc0\xaf"), "text is not valid UTF-8"},
        DamagedCase{"surrogateUtf8", textRow("\xed\xa0\x80"), "text is not valid UTF-8"},
        DamagedCase{"beyondUnicode", textRow("\xf4\x90\x80\x80"), "text is not valid UTF-8"},
        DamagedCase{"cutUtf8", textRow("ok\xe2\x82"), "text is not valid UTF-8"},
        DamagedCase{"cutUtf8AfterAsciiRun", textRow("0123456789abcdef\xc3"), "text is not valid UTF-8"},
        DamagedCase{"strayContinuation", textRow("\x80"), "text is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.label); });

// Valid sequences lying next to the refused forms above must decode and come back byte for byte.
TEST(BinaryDecoder, AcceptsTheUtf8EdgesThatAreValid) {
    for (std::string_view text : {"\x7f", "\xc2\x80", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
        const DataSet ds = decodeBinary(textRow(text));
        EXPECT_EQ(std::get<std::string>(ds.rows[0][0]), text);
    }
}

TEST(BinaryDecoder, RefusesEveryTruncation) {
    for (const DataSet& sample : {test::small(), test::everyKind()}) {
        const std::string bytes = encodeBinary(sample);
        // Every proper prefix, from empty up to one byte short of the whole, must throw WireError.
        for (std::size_t length = 0; length < bytes.size(); ++length)
            EXPECT_THROW(decodeBinary(std::string_view(bytes).substr(0, length)), WireError) << length;
    }
}

}  // namespace
}  // namespace wire
