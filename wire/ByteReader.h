// Reads little-endian integers and byte runs from a buffer. Every read checks
// that the bytes are there first and throws WireError naming the field and the
// offset when they are not, so no caller can read past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

class ByteReader {
public:
    // `base` is the offset of the first byte within the whole data set, for
    // messages; `scope` names what ends early ("data set truncated" when empty).
    explicit ByteReader(std::string_view bytes, std::size_t base = 0, std::string_view scope = {})
        : bytes_(bytes), base_(base), scope_(scope) {}

    std::uint8_t u8(std::string_view what) {
        require(1, what);
        return byteAt(pos_++);
    }
    std::uint16_t u16(std::string_view what) { return static_cast<std::uint16_t>(little(2, what)); }
    std::uint32_t u32(std::string_view what) { return static_cast<std::uint32_t>(little(4, what)); }
    std::uint64_t u64(std::string_view what) { return little(8, what); }
    std::string_view take(std::size_t count, std::string_view what) {
        require(count, what);
        std::string_view run = bytes_.substr(pos_, count);
        pos_ += count;
        return run;
    }

    // Offset within the whole data set.
    std::size_t offset() const { return base_ + pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::uint8_t byteAt(std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    std::uint64_t little(std::size_t count, std::string_view what) {
        require(count, what);
        std::uint64_t value = 0;
        for (std::size_t i = count; i-- > 0;) value = value << 8 | byteAt(pos_ + i);
        pos_ += count;
        return value;
    }
    void require(std::size_t count, std::string_view what) const {
        if (count > remaining()) [[unlikely]]
            fail(count, what);
    }
    [[noreturn]] void fail(std::size_t count, std::string_view what) const;

    std::string_view bytes_;
    std::size_t base_;
    std::string_view scope_;
    std::size_t pos_ = 0;
};

}  // namespace wire
