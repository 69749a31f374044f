// Base64, zlib and the whole payload chain: known vectors, bounds, and
// refusal of damaged text and streams.
#include "SampleDataSets.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace wire {
namespace {

using ::testing::HasSubstr;
using namespace std::string_literals;

// ---- Base64 -----------------------------------------------------------------

TEST(Base64, MatchesTheStandardVectorsBothWays) {
    // These vectors cover every padding case: inputs of 3n, 3n+1 and 3n+2 bytes end with no '=',
    // two '=' and one '=' respectively. The last pair checks the '+' and '/' characters of the
    // alphabet.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encodeBase64(bytes), text);
        EXPECT_EQ(decodeBase64(text), bytes);
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    std::string bytes;
    // The 769 bytes hold each byte value three times plus one more. Since 769 mod 3 = 1, the final
    // group needs two padding characters.
    for (int i = 0; i < 256 * 3 + 1; ++i) bytes.push_back(static_cast<char>(i));
    EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes);
}

TEST(Base64, RefusesMalformedText) {
    // Length is checked before characters. The nine-byte text is refused for its length although
    // it holds a newline, while the eight-byte one reports the newline as code 10. Codes are
    // single bytes, so the two-byte UTF-8 character is reported by its first byte, 195. Padding
    // may only end the text, and the bits it leaves unused must be zero.
    const std::pair<const char*, const char*> cases[] = {
        {"Zm9", "length 3"},
        {"Zm9vY", "length 5"},
        {"Zm9v\nYmFy", "length 9"},
        {"Zm9\nYmFy", "invalid character code 10"},
        {"Zm-v", "invalid character code 45"},
        {"Zm_v", "invalid character code 95"},
        {"Zm 9", "invalid character code 32"},
        {"Z===", "padding at position 1"},
        {"====", "padding at position 0"},
        {"Zm=v", "padding at position 2"},
        {"Zg==Zg==", "padding at position 2"},
        {"Zh==", "non-zero bits"},
        {"Zm9=", "non-zero bits"},
        {"Zm\xc3\xa3", "invalid character code 195"},
    };
    for (const auto& [text, message] : cases) {
        try {
            decodeBase64(text);
            ADD_FAILURE() << "decoded " << text;
        } catch (const WireError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << text;
        }
    }
}

// ---- zlib -------------------------------------------------------------------

TEST(Zlib, WritesAZlibStreamWithA32KWindow) {
    const std::string stream = deflateZlib("hello");
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x78);  // deflate, window 2^15
    // zlib requires the two header bytes, read as one big-endian number, to be a multiple of 31.
    EXPECT_EQ((static_cast<unsigned char>(stream[0]) * 256 + static_cast<unsigned char>(stream[1])) % 31, 0);
    EXPECT_EQ(inflateZlib(stream), "hello");
}

TEST(Zlib, RoundTripsEmptySmallAndLargeInput) {
    std::string large;
    // The unsigned products wrap, and their decimal text gives about 3 MB of varied digits rather
    // than one repeated byte.
    for (int i = 0; large.size() < 3'000'000; ++i) large += std::to_string(i * 2654435761u);
    for (const std::string& bytes : {std::string(), std::string("x"), large})
        EXPECT_EQ(inflateZlib(deflateZlib(bytes)), bytes);
}

TEST(Zlib, ReadsStreamsOfOtherWriters) {
    const std::string text(100'000, 'q');
    // compressBound gives the most room compress2 may need, and the string is then shrunk to the
    // size compress2 reports. Level 9 yields a stream that deflateZlib did not write.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string stream(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9),
              Z_OK);
    stream.resize(size);
    EXPECT_EQ(inflateZlib(stream), text);
}

TEST(Zlib, HonoursTheInflateBoundExactly) {
    const std::string bytes(1000, 'a');
    const std::string stream = deflateZlib(bytes);
    // The bound is inclusive: exactly 1000 output bytes pass with a limit of 1000 and fail with
    // 999. A limit of 0 still allows an empty result.
    EXPECT_EQ(inflateZlib(stream, 1000), bytes);
    EXPECT_THAT([&] { inflateZlib(stream, 999); },
                ::testing::ThrowsMessage<WireError>(HasSubstr("past the limit of 999 bytes")));
    EXPECT_THROW(inflateZlib(stream, 0), WireError);
    EXPECT_EQ(inflateZlib(deflateZlib(""), 0), "");
}

// A bomb: a few kilobytes that would inflate to several megabytes.
TEST(Zlib, RefusesABombBeforeInflatingIt) {
    const std::string bomb = deflateZlib(std::string(8'000'000, '\0'));
    ASSERT_LT(bomb.size(), 20'000u);
    // The limit of 1,000,000 bytes is an eighth of what the stream would inflate to.
    EXPECT_THROW(inflateZlib(bomb, 1'000'000), WireError);
}

TEST(Zlib, RefusesDamagedStreams) {
    const std::string good = deflateZlib("the quick brown fox jumps over the lazy dog, again and again");
    std::string badChecksum = good;
    // The last byte belongs to the stream's closing checksum, so a flipped bit there must be
    // refused even though the data before it is intact.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    std::string badHeader = good;
    // Flipping a bit of the second header byte breaks the multiple-of-31 header check.
    badHeader[1] = static_cast<char>(badHeader[1] ^ 1);
    const std::string gzip = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00"s;
    const std::string presetDictionary = "\x78\xbb\x00\x00\x00\x01"s;

    // A stream followed by more bytes is refused with the count of extra bytes. A preset
    // dictionary gets its own message instead of the general one.
    const std::pair<std::string, const char*> cases[] = {
        {"", "ends early"},
        {good.substr(0, good.size() - 1), "ends early"},
        {good.substr(0, 2), "ends early"},
        {good + "!", "1 trailing bytes"},
        {good + good, "trailing bytes"},
        {badChecksum, "bad zlib stream"},
        {badHeader, "bad zlib stream"},
        {gzip, "bad zlib stream"},
        {presetDictionary, "preset dictionary"},
        {"plain text, not compressed", "bad zlib stream"},
    };
    for (const auto& [stream, message] : cases) {
        try {
            inflateZlib(stream);
            ADD_FAILURE() << "inflated a stream of " << stream.size() << " bytes";
        } catch (const WireError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << stream.size();
        }
    }
    // Every proper prefix of a good stream, including the empty one, must throw.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_THROW(inflateZlib(good.substr(0, length)), WireError) << length;
}

// ---- the whole chain --------------------------------------------------------

TEST(Payload, RoundTripsThroughBinaryZlibAndBase64) {
    const DataSet original = test::everyKind();
    const std::string payload = encodePayload(original);
    // The payload is Base64 of the zlib stream of the binary form, built in that order.
    EXPECT_EQ(payload, encodeBase64(deflateZlib(encodeBinary(original))));
    EXPECT_EQ(decodePayload(payload), original);
}

TEST(Payload, RefusesDamageAtEveryStage) {
    const std::string binary = encodeBinary(test::small());
    // There is one case per stage: the Base64 text, the zlib stream, and then the binary reader's
    // trailing, truncation and magic checks.
    const std::pair<std::string, const char*> cases[] = {
        {"", "ends early"},
        {"not base64!", "bad Base64"},
        {encodeBase64("not a zlib stream"), "bad zlib stream"},
        {encodeBase64(deflateZlib(binary + "xx")), "trailing garbage"},
        {encodeBase64(deflateZlib(binary.substr(0, binary.size() - 1))), "truncated"},
        {encodeBase64(deflateZlib("QZDT" + binary.substr(4))), "bad magic"},
    };
    for (const auto& [payload, message] : cases) {
        try {
            decodePayload(payload);
            ADD_FAILURE() << "decoded " << payload;
        } catch (const WireError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << payload;
        }
    }
}

}  // namespace
}  // namespace wire
