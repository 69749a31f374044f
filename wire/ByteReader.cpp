#include "ByteReader.h"

#include "DataSet.h"

#include <string>

namespace wire {

void ByteReader::require(std::size_t count, std::string_view what) const {
    if (count > remaining()) {
        throw WireError("data set truncated: " + std::string(what) + " needs " + std::to_string(count) +
                        " bytes at offset " + std::to_string(pos_) + ", " + std::to_string(remaining()) +
                        " left");
    }
}

std::uint8_t ByteReader::u8(std::string_view what) {
    require(1, what);
    return static_cast<std::uint8_t>(bytes_[pos_++]);
}

std::uint16_t ByteReader::u16(std::string_view what) {
    require(2, what);
    std::uint16_t low = u8(what);
    std::uint16_t high = u8(what);
    return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint32_t ByteReader::u32(std::string_view what) {
    require(4, what);
    std::uint32_t low = u16(what);
    std::uint32_t high = u16(what);
    return low | (high << 16);
}

std::uint64_t ByteReader::u64(std::string_view what) {
    require(8, what);
    std::uint64_t low = u32(what);
    std::uint64_t high = u32(what);
    return low | (high << 32);
}

std::string_view ByteReader::take(std::size_t count, std::string_view what) {
    require(count, what);
    std::string_view run = bytes_.substr(pos_, count);
    pos_ += count;
    return run;
}

}  // namespace wire
