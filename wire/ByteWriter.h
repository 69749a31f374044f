// Appends little-endian integers and raw bytes to a growing buffer,
// byte by byte, so the output is the same on every host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace wire {

class ByteWriter {
public:
    void u8(std::uint8_t value);
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void bytes(std::string_view data);

    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

}  // namespace wire
