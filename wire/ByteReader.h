// Reads little-endian integers and byte runs from a buffer. Every read checks
// that the bytes are there first and throws WireError naming the field and the
// offset when they are not, so no caller can read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wire {

class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint8_t u8(std::string_view what);
    std::uint16_t u16(std::string_view what);
    std::uint32_t u32(std::string_view what);
    std::uint64_t u64(std::string_view what);
    std::string_view take(std::size_t count, std::string_view what);

    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    void require(std::size_t count, std::string_view what) const;

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace wire
