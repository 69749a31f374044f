// The streaming payload writer and reader: pieces of any size, cut payloads,
// block framing, equality with the whole-buffer chain, and the reader's limits.
#include "BinaryFormat.h"
#include "ByteReader.h"
#include "PayloadReader.h"
#include "PayloadWriter.h"
#include "SampleDataSets.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace wire {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

// Rows of document-like text, varied so that zlib cannot shrink them to
// nothing: about 2 KB each, so a few hundred rows make several blocks.
DataSet documents(int count) {
    DataSet ds;
    ds.columns = {{"LANC", ColumnKind::AutoInc, 0, 0},
                  {"AD_CHAVE", ColumnKind::Text, 44, FixedWidth},
                  {"AD_XML", ColumnKind::Blob, 0, 0},
                  {"AD_VALOR", ColumnKind::Double, 0, 0}};
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        std::string xml = "<CFe><infCFe Id=\"CFe" + std::to_string(random()) + "\">";
        while (xml.size() < 2000) xml += "<det nItem=\"" + std::to_string(random() % 1000) + "\"><xProd>Item " +
                                         std::to_string(random()) + " Pão de açúcar</xProd></det>";
        xml += "</infCFe></CFe>";
        ds.rows.push_back({std::int64_t{i}, std::to_string(random()), std::move(xml),
                           i % 5 == 0 ? Value{} : Value{i * 1.25}});
    }
    return ds;
}

DataSet readWhole(std::string_view text, PayloadLimits limits = {}) {
    PayloadReader reader(limits);
    reader.feed(text);
    return reader.finish();
}

// Feeds the text in pieces whose sizes `nextSize` picks.
template <typename NextSize>
DataSet readInPieces(std::string_view text, NextSize nextSize) {
    PayloadReader reader;
    EXPECT_FALSE(reader.started());
    while (!text.empty()) {
        const std::size_t size = std::min(text.size(), nextSize());
        reader.feed(text.substr(0, size));
        text.remove_prefix(size);
    }
    return reader.finish();
}

// The block row counts of a binary data set, read from its framing.
std::vector<std::uint32_t> blockRowCounts(const std::string& binary, std::size_t columnsEnd) {
    ByteReader in(std::string_view(binary).substr(columnsEnd));
    std::vector<std::uint32_t> counts;
    for (std::uint32_t rows = in.u32("rows"); rows != 0; rows = in.u32("rows")) {
        counts.push_back(rows);
        in.take(in.u32("length"), "block");
    }
    return counts;
}

// ---- pieces of any size -----------------------------------------------------

TEST(PayloadReader, ReadsTheSameInEverySplit) {
    const DataSet original = documents(400);
    const std::string text = encodePayload(original);
    ASSERT_GT(encodeBinary(original).size(), 3 * format::kBlockTargetBytes);
    EXPECT_EQ(readInPieces(text, [] { return std::size_t{1}; }), original);
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        EXPECT_EQ(readInPieces(text, [&] { return std::size_t{random() % 9000 + 1}; }), original) << seed;
    }
    EXPECT_EQ(readWhole(text), original);
    EXPECT_EQ(decodePayload(text), original);
}

TEST(PayloadReader, HandsRowsToACallbackInOrder) {
    const DataSet original = documents(300);
    std::vector<Row> rows;
    PayloadReader reader({}, [&](const std::vector<Column>& columns, Row&& row) {
        EXPECT_EQ(columns, original.columns);
        rows.push_back(std::move(row));
    });
    reader.feed(encodePayload(original));
    const DataSet shape = reader.finish();
    EXPECT_EQ(shape.columns, original.columns);
    EXPECT_TRUE(shape.rows.empty());
    EXPECT_EQ(rows, original.rows);
    EXPECT_EQ(reader.rowCount(), 300u);
}

// A payload cut anywhere is an error, never a shorter data set.
TEST(PayloadReader, RefusesAPayloadCutAnywhere) {
    for (const DataSet& sample : {test::small(), test::everyKind(), documents(300)}) {
        const std::string text = encodePayload(sample);
        const std::size_t stride = text.size() > 5000 ? 97 : 1;
        for (std::size_t length = 0; length < text.size(); length += stride) {
            PayloadReader reader;
            EXPECT_THROW(
                {
                    reader.feed(std::string_view(text).substr(0, length));
                    reader.finish();
                },
                WireError)
                << length << " of " << text.size();
        }
    }
}

TEST(PayloadReader, RefusesTextAfterTheEnd) {
    // Text after padded text is refused as misplaced padding, after unpadded
    // text as bytes past the end of the zlib stream.
    const std::string text = encodePayload(test::small());
    const bool padded = text.back() == '=';
    const std::pair<std::string, const char*> cases[] = {
        {text + "AAAA", padded ? "padding at position" : "trailing bytes"},
        {text + text, padded ? "padding at position" : "trailing bytes"},
        {text + "A", padded ? "padding at position" : "multiple of 4"},
    };
    for (const auto& [payload, message] : cases)
        EXPECT_THAT([&] { readWhole(payload); }, ThrowsMessage<WireError>(HasSubstr(message))) << payload;
}

TEST(PayloadReader, IsSpentAfterAnError) {
    PayloadReader reader;
    EXPECT_THROW(reader.feed("!!!!"), WireError);
    EXPECT_THAT([&] { reader.feed("AAAA"); }, ThrowsMessage<WireError>(HasSubstr("after an error")));
    EXPECT_THROW(reader.finish(), WireError);
}

// ---- the writer -------------------------------------------------------------

TEST(PayloadWriter, WritesWhatTheWholeBufferChainWrites) {
    for (const DataSet& sample : {DataSet{}, test::small(), test::everyKind(), documents(400)}) {
        std::vector<std::string> pieces;
        PayloadWriter writer(sample.columns, [&](std::string_view piece) { pieces.emplace_back(piece); });
        for (const Row& row : sample.rows) writer.addRow(row);
        writer.finish();
        std::string text;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Whole 3-byte groups only, so the pieces join without re-encoding.
            if (i + 1 < pieces.size()) {
                EXPECT_EQ(pieces[i].size() % 4, 0u);
            }
            text += pieces[i];
        }
        EXPECT_EQ(text, encodeBase64(deflateZlib(encodeBinary(sample))));
        EXPECT_EQ(text, encodePayload(sample));
        EXPECT_EQ(writer.rowCount(), sample.rows.size());
        EXPECT_EQ(writer.binaryBytes(), encodeBinary(sample).size());
    }
}

TEST(PayloadWriter, SendsFullBlocksBeforeTheEnd) {
    const DataSet sample = documents(400);
    std::size_t sentBeforeFinish = 0;
    PayloadWriter writer(sample.columns, [&](std::string_view piece) { sentBeforeFinish += piece.size(); }, 1);
    for (const Row& row : sample.rows) writer.addRow(row);
    EXPECT_GT(sentBeforeFinish, 0u);
    writer.finish();
}

TEST(PayloadWriter, WritesEveryLevelReadably) {
    const DataSet sample = documents(50);
    for (int level : {-1, 0, 1, 3, 6, 9}) {
        std::string text;
        PayloadWriter writer(sample.columns, [&](std::string_view piece) { text += piece; }, level);
        for (const Row& row : sample.rows) writer.addRow(row);
        writer.finish();
        EXPECT_EQ(decodePayload(text), sample) << level;
    }
    EXPECT_THROW(PayloadWriter({}, [](std::string_view) {}, 10), WireError);
}

TEST(PayloadWriter, RefusesABadRowAndCarriesOn) {
    DataSet sample = test::small();
    std::string text;
    PayloadWriter writer(sample.columns, [&](std::string_view piece) { text += piece; });
    writer.addRow(sample.rows[0]);
    EXPECT_THAT([&] { writer.addRow({std::string("x")}); },
                ThrowsMessage<WireError>(HasSubstr("row 1 has 1 values for 2 columns")));
    EXPECT_THAT([&] { writer.addRow({std::int64_t{1}, std::string("x")}); },
                ThrowsMessage<WireError>(HasSubstr("row 1, column 0 \"AU_EMAIL\" (Text): value is not text")));
    writer.addRow(sample.rows[1]);
    writer.finish();
    EXPECT_EQ(decodePayload(text), sample);
    EXPECT_THROW(writer.finish(), WireError);
    EXPECT_THROW(writer.addRow(sample.rows[0]), WireError);
}

TEST(PayloadWriter, RefusesBadColumnsAndRowsWithoutColumns) {
    EXPECT_THAT([] { PayloadWriter({{"C", ColumnKind::Int32, 3, 0}}, [](std::string_view) {}); },
                ThrowsMessage<WireError>(HasSubstr("size 3 given for kind Int32")));
    PayloadWriter writer({}, [](std::string_view) {});
    EXPECT_THAT([&] { writer.addRow({}); }, ThrowsMessage<WireError>(HasSubstr("without columns claims 1 rows")));
}

// ---- block framing ----------------------------------------------------------

TEST(PayloadBlocks, EmptyShapesTravelWithoutBlocks) {
    const DataSet columnsOnly{"", {{"QTD", ColumnKind::Int64, 0, ReadOnly}}, {}};
    for (const DataSet& ds : {DataSet{}, columnsOnly}) {
        EXPECT_EQ(readWhole(encodePayload(ds)), ds);
        EXPECT_EQ(encodeBinary(ds).substr(encodeBinary(ds).size() - 12), std::string(12, '\0'));
    }
}

TEST(PayloadBlocks, ARowOfTheBlockTargetOrMoreTravelsAlone) {
    const std::string big(format::kBlockTargetBytes, 'x');
    DataSet ds{"", {{"B", ColumnKind::Blob, 0, 0}}, {}};
    for (const char* value : {"a", "BIG", "b", "c", "BIG", "BIG", "d"})
        ds.rows.push_back({std::string(value) == "BIG" ? big : std::string(value)});
    const std::size_t columnsEnd = 4 + 2 + 4 + 2 + 1 + 1 + 4 + 1;
    EXPECT_THAT(blockRowCounts(encodeBinary(ds), columnsEnd), ::testing::ElementsAre(1, 1, 2, 1, 1, 1));
    EXPECT_EQ(decodeBinary(encodeBinary(ds)), ds);
    EXPECT_EQ(readWhole(encodePayload(ds)), ds);
}

TEST(PayloadBlocks, SmallRowsFillBlocksToTheTarget) {
    const DataSet ds = documents(400);
    const std::string binary = encodeBinary(ds);
    std::size_t columnsEnd = 10;
    for (const Column& c : ds.columns) columnsEnd += format::kMinColumnBytes + c.name.size();
    const auto counts = blockRowCounts(binary, columnsEnd);
    ASSERT_GE(counts.size(), 3u);
    std::uint64_t total = 0;
    for (auto n : counts) total += n;
    EXPECT_EQ(total, ds.rows.size());
    // All but the last block hold at least the target, so rows per block are many.
    for (std::size_t i = 0; i + 1 < counts.size(); ++i) EXPECT_GE(counts[i], 100u);
}

// ---- limits -----------------------------------------------------------------

TEST(PayloadLimits, RefusesAStreamInflatingPastTheBound) {
    const DataSet ds = documents(100);
    const std::string text = encodePayload(ds);
    const std::size_t binary = encodeBinary(ds).size();
    EXPECT_EQ(readWhole(text, {binary, kMaxCells}), ds);
    PayloadReader reader({binary - 1, kMaxCells});
    EXPECT_THAT([&] { reader.feed(text); },
                ThrowsMessage<WireError>(HasSubstr("past the limit of " + std::to_string(binary - 1))));
    EXPECT_LE(reader.binaryBytes(), binary - 1);
}

TEST(PayloadLimits, RefusesABombWithinTheBound) {
    const std::string bomb = encodeBase64(deflateZlib(std::string(20'000'000, '\0')));
    PayloadReader reader({1'000'000, kMaxCells});
    EXPECT_THROW(reader.feed(bomb), WireError);
    EXPECT_LE(reader.binaryBytes(), 1'000'000u);
}

// A length that claims more than the bound allows is refused at the length
// itself, before any of the bytes it claims are gathered.
TEST(PayloadLimits, RefusesALyingBlockLengthAtOnce) {
    std::string binary = encodeBinary(DataSet{"", {{"A", ColumnKind::Int32, 0, 0}}, {}});
    binary.resize(binary.size() - format::kEndMarkerBytes);
    binary += std::string("\x01\x00\x00\x00\x00\x00\x00\x30", 8);  // one row in 768 MiB
    binary += std::string(1000, '\0');
    PayloadReader reader({std::size_t{1} << 20, kMaxCells});
    EXPECT_THAT([&] { reader.feed(encodeBase64(deflateZlib(binary))); },
                ThrowsMessage<WireError>(HasSubstr("exceeds what the remaining")));
}

TEST(PayloadLimits, RefusesMoreCellsThanTheBound) {
    const DataSet ds = documents(10);  // 40 cells
    EXPECT_EQ(readWhole(encodePayload(ds), {kMaxInflatedBytes, 40}), ds);
    EXPECT_THAT([&] { readWhole(encodePayload(ds), {kMaxInflatedBytes, 39}); },
                ThrowsMessage<WireError>(HasSubstr("exceeds 39 cells")));
}

}  // namespace
}  // namespace wire
