// The parallel deflater and the payload writer on a pool: one zlib stream that
// plain zlib and PayloadReader read back exactly, whatever the size around the
// piece boundaries and whatever the data; an error on a worker is an error of
// the writer, never a shorter stream; a writer given up midway lets go.
#include "DeflatePool.h"
#include "ParallelDeflater.h"
#include "PayloadReader.h"
#include "PayloadWriter.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <random>
#include <stdexcept>
#include <string>

namespace wire {
namespace {

using ::testing::HasSubstr;

// Bytes shaped like the binary of stored documents: repeating markup with
// varying numbers, so that matches reach back across piece boundaries.
std::string markup(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size)
        bytes += "<det nItem=\"" + std::to_string(random() % 100) + "\"><vProd>" + std::to_string(random() % 99999) +
                 "</vProd></det>";
    bytes.resize(size);
    return bytes;
}

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Inflates with zlib alone: one stream, window bits 15, ended, nothing after.
std::string plainInflate(const std::string& stream) {
    z_stream z{};
    if (inflateInit2(&z, 15) != Z_OK) throw std::runtime_error("inflateInit2");
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int code = Z_OK;
    while (code == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        code = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (code == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    const uInt left = z.avail_in;
    inflateEnd(&z);
    if (code != Z_STREAM_END) throw std::runtime_error("zlib inflate: code " + std::to_string(code));
    if (left != 0) throw std::runtime_error("zlib inflate: bytes after the stream");
    return out;
}

// Deflates `input` fed in pieces of `feedBytes`.
std::string deflateParallel(std::string_view input, DeflatePool& pool, ParallelDeflater::Options options,
                            std::size_t feedBytes, int level = 6) {
    std::string stream;
    const auto append = [&](std::string_view piece) { stream.append(piece); };
    ParallelDeflater deflater(level, pool, options);
    for (std::size_t at = 0; at < input.size(); at += feedBytes) deflater.feed(input.substr(at, feedBytes), append);
    deflater.finish(append);
    return stream;
}

struct SizeCase {
    const char* name;
    std::size_t pieceBytes;
    std::size_t size;  // input bytes
    bool incompressible;
};

class ParallelDeflaterSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ParallelDeflaterSizes, InflatesToExactlyTheInput) {
    const SizeCase& c = GetParam();
    const std::string input = c.incompressible ? noise(c.size, 11) : markup(c.size, 12);
    DeflatePool pool(3);
    for (std::size_t maxPieces : {std::size_t{1}, std::size_t{0}}) {
        for (std::size_t feed : {std::size_t{4096}, c.pieceBytes, std::size_t{77777}}) {
            const std::string stream = deflateParallel(input, pool, {c.pieceBytes, maxPieces}, feed);
            ASSERT_EQ(plainInflate(stream), input) << "feed " << feed << ", max pieces " << maxPieces;
            ASSERT_EQ(inflateZlib(stream), input);
        }
    }
}

constexpr std::size_t kSmall = 1000;       // less than the 32 KiB window
constexpr std::size_t kLarge = 64 << 10;   // more than the window

INSTANTIATE_TEST_SUITE_P(
    AroundPieceBoundaries, ParallelDeflaterSizes,
    ::testing::Values(SizeCase{"Empty", kLarge, 0, false}, SizeCase{"OneByte", kLarge, 1, false},
                      SizeCase{"PieceLessOne", kLarge, kLarge - 1, false}, SizeCase{"Piece", kLarge, kLarge, false},
                      SizeCase{"PiecePlusOne", kLarge, kLarge + 1, false},
                      SizeCase{"ManyPieces", kLarge, 23 * kLarge + 517, false},
                      SizeCase{"ManySmallPieces", kSmall, 300 * kSmall + 1, false},
                      SizeCase{"SmallPiecePlusOne", kSmall, kSmall + 1, false},
                      SizeCase{"NoiseOneByte", kLarge, 1, true}, SizeCase{"NoisePiece", kLarge, kLarge, true},
                      SizeCase{"NoiseManyPieces", kLarge, 9 * kLarge + 3, true},
                      SizeCase{"NoiseManySmallPieces", kSmall, 100 * kSmall, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParallelDeflater, OnePieceIsTheSequentialStream) {
    DeflatePool pool(2);
    const std::string input = markup(5000, 3);
    for (int level : {-1, 1, 6, 9}) {
        std::string sequential;
        ZlibDeflater deflater(level);
        const auto append = [&](std::string_view piece) { sequential.append(piece); };
        deflater.feed(input, append);
        deflater.finish(append);
        EXPECT_EQ(deflateParallel(input, pool, {8192, 0}, 1000, level), sequential) << "level " << level;
    }
}

TEST(ParallelDeflater, EveryLevelReadsBack) {
    DeflatePool pool(2);
    const std::string input = markup(5 * kLarge + 9, 4);
    for (int level = -1; level <= 9; ++level)
        EXPECT_EQ(plainInflate(deflateParallel(input, pool, {kLarge, 0}, kLarge, level)), input) << "level " << level;
}

TEST(ParallelDeflater, RefusesBadSettingsAndMisuse) {
    DeflatePool pool(1);
    EXPECT_THROW(ParallelDeflater(10, pool), WireError);
    EXPECT_THROW(ParallelDeflater(6, pool, {0, 0}), WireError);
    EXPECT_THROW(ParallelDeflater(6, pool, {ParallelDeflater::kMaxPieceBytes + 1, 0}), WireError);
    ParallelDeflater deflater(6, pool, {kSmall, 0});
    const auto ignore = [](std::string_view) {};
    deflater.feed(markup(3 * kSmall, 5), ignore);
    deflater.finish(ignore);
    EXPECT_THROW(deflater.feed("x", ignore), WireError);
    EXPECT_THROW(deflater.finish(ignore), WireError);
}

// ---- errors and giving up ---------------------------------------------------

// Runs every job but the `failing`-th, which throws on its worker thread.
class SabotagedPool : public DeflatePool {
public:
    SabotagedPool(std::size_t threads, int failing) : DeflatePool(threads), failing_(failing) {}

    void post(std::shared_ptr<Job> job) override {
        if (++posted_ == failing_) job = std::make_shared<Throwing>(std::move(job));
        DeflatePool::post(std::move(job));
    }

private:
    struct Throwing : Job {
        explicit Throwing(std::shared_ptr<Job> job) : job(std::move(job)) {}
        void run() override { throw std::runtime_error("the worker failed"); }
        void fail(std::exception_ptr error) noexcept override { job->fail(std::move(error)); }
        std::shared_ptr<Job> job;
    };

    const int failing_;
    std::atomic<int> posted_ = 0;
};

TEST(ParallelDeflater, AWorkerErrorIsTheWritersErrorNeverAShortStream) {
    const std::string input = markup(20 * kLarge, 6);
    // 20 pieces: the first carries the header, the last ends the stream.
    for (int failing : {1, 2, 7, 19, 20}) {
        SabotagedPool pool(3, failing);
        std::string stream;
        const auto append = [&](std::string_view piece) { stream.append(piece); };
        ParallelDeflater deflater(6, pool, {kLarge, 0});
        const auto run = [&] {
            for (std::size_t at = 0; at < input.size(); at += 10000) deflater.feed(input.substr(at, 10000), append);
            deflater.finish(append);
        };
        EXPECT_THROW(run(), std::runtime_error) << "failing job " << failing;
        EXPECT_THROW(deflater.finish(append), WireError);
        EXPECT_THROW(plainInflate(stream), std::runtime_error) << "failing job " << failing;
    }
}

TEST(ParallelDeflater, AStoppedPoolIsAnErrorOfTheWriter) {
    DeflatePool pool(2);
    std::string stream;
    const auto append = [&](std::string_view piece) { stream.append(piece); };
    ParallelDeflater deflater(6, pool, {kSmall, 0});
    deflater.feed(markup(10 * kSmall, 7), append);
    pool.stop();
    const auto run = [&] {
        deflater.feed(markup(10 * kSmall, 8), append);
        deflater.finish(append);
    };
    EXPECT_THAT(run, ::testing::ThrowsMessage<WireError>(HasSubstr("stopped")));
    EXPECT_THROW(plainInflate(stream), std::runtime_error);
}

// Writers dropped at every stage, with pieces queued behind busy threads,
// leave the pool serving the next writer (the sanitizer build checks that
// nothing is leaked or touched after it is freed).
TEST(ParallelDeflater, AWriterGivenUpMidwayLetsGo) {
    DeflatePool pool(1);
    const std::string input = markup(30 * kLarge, 9);
    for (std::size_t fed : {std::size_t{0}, kLarge + 1, 5 * kLarge, 30 * kLarge}) {
        auto deflater = std::make_unique<ParallelDeflater>(6, pool, ParallelDeflater::Options{kLarge, 8});
        deflater->feed(std::string_view(input).substr(0, fed), [](std::string_view) {});
        deflater.reset();
    }
    int pieces = 0;
    const auto stopReading = [&](std::string_view) {
        if (++pieces == 3) throw std::runtime_error("client gone");
    };
    {
        ParallelDeflater deflater(6, pool, {kLarge, 4});
        EXPECT_THROW(deflater.feed(input, stopReading), std::runtime_error);
        EXPECT_THROW(deflater.feed("x", stopReading), WireError);
    }
    EXPECT_EQ(plainInflate(deflateParallel(input, pool, {kLarge, 0}, kLarge)), input);
}

// ---- the payload writer on a pool -------------------------------------------

DataSet documents(int count, std::size_t bigRowBytes) {
    DataSet ds;
    ds.columns = {{"LANC", ColumnKind::AutoInc, 0, 0}, {"AD_XML", ColumnKind::Blob, 0, 0}};
    for (int i = 0; i < count; ++i) {
        const std::size_t size = i == count / 2 ? bigRowBytes : 3000 + i % 700;
        ds.rows.push_back({std::int64_t{i}, i % 3 == 0 ? noise(size, i) : markup(size, i)});
    }
    return ds;
}

std::string writeOnPool(const DataSet& ds, DeflatePool& pool, ParallelDeflater::Options options) {
    std::string text;
    PayloadWriter writer(ds.columns, [&](std::string_view piece) { text.append(piece); }, 6, pool, options);
    for (const Row& row : ds.rows) writer.addRow(row);
    writer.finish();
    return text;
}

TEST(PayloadWriterOnAPool, ReadsBackExactly) {
    DeflatePool pool(3);
    // A row of 3 MiB is larger than a piece and than a block.
    const DataSet ds = documents(600, std::size_t{3} << 20);
    for (std::size_t pieceBytes : {std::size_t{100000}, ParallelDeflater::kDefaultPieceBytes}) {
        const std::string text = writeOnPool(ds, pool, {pieceBytes, 0});
        PayloadReader reader;
        for (std::size_t at = 0; at < text.size(); at += 65536) reader.feed(std::string_view(text).substr(at, 65536));
        EXPECT_EQ(reader.finish(), ds);
        EXPECT_EQ(decodePayload(text), ds);
    }
}

TEST(PayloadWriterOnAPool, ASmallPayloadIsTheSequentialOne) {
    DeflatePool pool(2);
    const DataSet ds = documents(20, 100);
    EXPECT_EQ(writeOnPool(ds, pool, {}), encodePayload(ds));
}

TEST(PayloadWriterOnAPool, AWorkerErrorLeavesNoDecodablePayload) {
    SabotagedPool pool(2, 3);
    const DataSet ds = documents(400, 5000);
    std::string text;
    PayloadWriter writer(ds.columns, [&](std::string_view piece) { text.append(piece); }, 6, pool, {65536, 0});
    const auto run = [&] {
        for (const Row& row : ds.rows) writer.addRow(row);
        writer.finish();
    };
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_THROW(writer.finish(), WireError);
    EXPECT_THROW(decodePayload(text), WireError);
}

}  // namespace
}  // namespace wire
