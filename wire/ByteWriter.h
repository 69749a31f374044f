// Appends little-endian integers and raw bytes to a growing buffer, so the
// output is the same on every host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace wire {

class ByteWriter {
public:
    void u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void u16(std::uint16_t value) { little(value, 2); }
    void u32(std::uint32_t value) { little(value, 4); }
    void u64(std::uint64_t value) { little(value, 8); }
    void bytes(std::string_view data) { out_.append(data); }

    // Overwrites four bytes written earlier (a length known only later).
    void patchU32(std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) out_[at + i] = static_cast<char>(value >> (8 * i));
    }

    std::size_t size() const { return out_.size(); }
    std::string_view view() const { return out_; }
    void truncate(std::size_t size) { out_.resize(size); }
    void clear() { out_.clear(); }
    std::string take() { return std::move(out_); }

private:
    void little(std::uint64_t value, std::size_t count) {
        char bytes[8];
        for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
        out_.append(bytes, count);
    }

    std::string out_;
};

}  // namespace wire
