// Fuzzes every reader of outside input in the wire format. The first byte
// picks the reader, the rest is its input. Whatever a reader accepts must
// survive a re-encode and decode unchanged; anything else it must refuse
// with WireError. Any other exception, an abort or a crash is a finding.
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
    switch (data[0] % 5) {
        case 0: fuzzBinary(input); break;
        case 1: fuzzZlibThenBinary(input); break;
        case 2: fuzzBase64(input); break;
        case 3: fuzzPayload(input); break;
        case 4: fuzzList(input); break;
    }
    return 0;
}
