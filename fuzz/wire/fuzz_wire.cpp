// Fuzzes every reader of outside input in the wire format, the streaming
// payload reader in pieces among them. The first byte picks the reader, the
// rest is its input. Whatever a reader accepts must survive a re-encode and
// decode unchanged; anything else it must refuse with WireError. Any other exception, an abort or a crash is a finding.
#include "PayloadReader.h"
#include "WireCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Bound for the bare zlib reader, small so runs stay fast.
constexpr std::size_t kFuzzInflateBound = std::size_t{16} << 20;

void require(bool condition) {
    if (!condition) std::abort();
}

// An accepted data set re-encodes to a canonical form that reads back to itself.
void checkStable(const wire::DataSet& dataSet) {
    const std::string once = wire::encodeBinary(dataSet);
    require(wire::encodeBinary(wire::decodeBinary(once)) == once);
}

// Each reader runs inside refuse(): WireError there is a refused input. The
// checks after it run outside, so a WireError from re-encoding accepted data
// (encoder and decoder disagreeing) escapes and is reported as a finding.
template <typename Read>
bool refuse(Read read) {
    try {
        read();
        return false;
    } catch (const wire::WireError&) {
        return true;
    }
}

void fuzzBinary(std::string_view input) {
    wire::DataSet dataSet;
    if (refuse([&] { dataSet = wire::decodeBinary(input); })) return;
    checkStable(dataSet);
}

void fuzzZlibThenBinary(std::string_view input) {
    std::string inflated;
    if (refuse([&] { inflated = wire::inflateZlib(input, kFuzzInflateBound); })) return;
    require(wire::inflateZlib(wire::deflateZlib(inflated)) == inflated);
    fuzzBinary(inflated);
}

void fuzzBase64(std::string_view input) {
    std::string bytes;
    if (refuse([&] { bytes = wire::decodeBase64(input); })) return;
    require(wire::encodeBase64(bytes) == input);
}

void fuzzPayload(std::string_view input) {
    wire::DataSet dataSet;
    if (refuse([&] { dataSet = wire::decodePayload(input); })) return;
    checkStable(dataSet);
    require(wire::decodePayload(wire::encodePayload(dataSet)).columns == dataSet.columns);
}

// The streaming reader, fed in pieces whose sizes the first byte seeds, must
// agree with the whole-text reader: the same data set, or both refuse.
void fuzzPayloadInPieces(std::string_view input) {
    if (input.empty()) return;
    std::uint32_t state = static_cast<unsigned char>(input[0]) * 2654435761u + 1;
    const std::string_view text = input.substr(1);
    wire::DataSet whole;
    const bool wholeRefused = refuse([&] { whole = wire::decodePayload(text); });
    wire::DataSet streamed;
    const bool streamRefused = refuse([&] {
        wire::PayloadReader reader;
        for (std::size_t at = 0; at < text.size();) {
            state = state * 1103515245u + 12345u;
            const std::size_t size = (state >> 16) % 9 + 1;
            reader.feed(text.substr(at, size));
            at += size;
        }
        streamed = reader.finish();
    });
    require(wholeRefused == streamRefused);
    // Compared as bytes: a NaN value is not equal to itself.
    if (!wholeRefused) require(wire::encodeBinary(whole) == wire::encodeBinary(streamed));
}

void fuzzList(std::string_view input) {
    const auto json = nlohmann::ordered_json::parse(input, nullptr, false);
    if (json.is_discarded()) return;
    std::vector<wire::DataSet> dataSets;
    if (refuse([&] { dataSets = wire::dataSetListFromJson(json); })) return;
    // Member names of a parsed object are unique, so the list writes back whole.
    require(wire::dataSetListFromJson(wire::dataSetListToJson(dataSets)).size() == dataSets.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: fuzzBinary(input); break;
        case 1: fuzzZlibThenBinary(input); break;
        case 2: fuzzBase64(input); break;
        case 3: fuzzPayload(input); break;
        case 4: fuzzList(input); break;
        case 5: fuzzPayloadInPieces(input); break;
    }
    return 0;
}
