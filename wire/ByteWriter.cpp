/*
 * Writes integers least significant byte first, each width built from two halves of the next
 * smaller one, so u32(0x01020304) appends 04 03 02 01.
 */
#include "ByteWriter.h"

namespace wire {

void ByteWriter::u8(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }

void ByteWriter::u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value));
    u8(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value));
    u32(static_cast<std::uint32_t>(value >> 32));
}

void ByteWriter::bytes(std::string_view data) { out_.append(data); }

}  // namespace wire
