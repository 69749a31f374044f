/*
 * Decodes Base64 that arrives in pieces. decode first completes any group carried over from the
 * previous piece, then passes the piece's whole groups to decodeGroups, and carries its 0-3
 * trailing characters. decodeGroups decodes each group through four shifted tables; a group with
 * any character outside the alphabet goes to decodeLastGroup. That method accepts only a padded
 * final group and sets padded_ and paddingAt_, after which any further text fails. position_
 * counts decoded characters so messages give offsets in the whole text, and finish fails while
 * characters are still carried.
 */
#include "Base64Decoder.h"

#include "DataSet.h"

#include <array>

namespace wire {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Bit 24 lies above any group's 24 bits, so the OR of four look-ups has it set exactly when some
// character, '=' included, is outside the alphabet.
constexpr std::uint32_t kBad = 1u << 24;  // above the 24 bits of a group

// Each character's six bits already in place for its position in the group,
// or kBad; OR-ing four look-ups gives the group, with one test for all four.
constexpr std::array<std::uint32_t, 256> makeTable(int shift) {
    std::array<std::uint32_t, 256> table{};
    for (auto& entry : table) entry = kBad;
    // For example, 'B' (index 1) in makeTable(18) is stored as 1 << 18.
    for (std::uint32_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i << shift;
    return table;
}

constexpr auto kTable0 = makeTable(18);
constexpr auto kTable1 = makeTable(12);
constexpr auto kTable2 = makeTable(6);
constexpr auto kTable3 = makeTable(0);

std::uint32_t groupValue(const char* g) {
    const auto at = [g](int i) { return static_cast<unsigned char>(g[i]); };
    return kTable0[at(0)] | kTable1[at(1)] | kTable2[at(2)] | kTable3[at(3)];
}

[[noreturn]] void fail(const std::string& why) { throw WireError("bad Base64: " + why); }

}  // namespace

void Base64Decoder::decode(std::string_view text, std::string& bytes) {
    // Once padding has been seen, any further non-empty piece is an error.
    if (padded_ && !text.empty())
        fail("padding at position " + std::to_string(paddingAt_) + " before the end of the text");
    if (carried_ > 0) {
        while (carried_ < 4 && !text.empty()) {
            carry_[carried_++] = text.front();
            text.remove_prefix(1);
        }
        // The piece ran out before the group was whole; the carry waits for the next call.
        if (carried_ < 4) return;
        carried_ = 0;
        // The carried group may itself be the padded last group, so the padding check is repeated
        // before the rest of the piece is read.
        decodeGroups(carry_, 1, bytes);
        if (padded_ && !text.empty())
            fail("padding at position " + std::to_string(paddingAt_) + " before the end of the text");
    }
    const std::size_t groups = text.size() / 4;
    decodeGroups(text.data(), groups, bytes);
    // Characters left after the whole groups are carried, unless padding has already ended the
    // text.
    for (std::size_t i = groups * 4; i < text.size(); ++i) {
        if (padded_) fail("padding at position " + std::to_string(paddingAt_) + " before the end of the text");
        carry_[carried_++] = text[i];
    }
}

void Base64Decoder::decodeGroups(const char* text, std::size_t groups, std::string& bytes) {
    const std::size_t start = bytes.size();
    // Room for every group is made up front and written through out. On a bad group the string is
    // cut back to the groups already decoded before decodeLastGroup appends.
    bytes.resize(start + groups * 3);
    auto* out = reinterpret_cast<unsigned char*>(bytes.data() + start);
    for (std::size_t g = 0; g < groups; ++g, text += 4, position_ += 4) {
        const std::uint32_t v = groupValue(text);
        if (v & kBad) [[unlikely]] {
            // Padding, which ends the text, or a character outside the alphabet.
            bytes.resize(start + g * 3);
            decodeLastGroup(text, bytes);
            // The padded group was not the last whole group of this piece, so text follows the
            // padding.
            if (g + 1 < groups)
                fail("padding at position " + std::to_string(paddingAt_) + " before the end of the text");
            return;
        }
        // For example, "TWFu" gives v = 0x4D616E, written as the bytes 'M', 'a', 'n'.
        out[3 * g] = static_cast<unsigned char>(v >> 16);
        out[3 * g + 1] = static_cast<unsigned char>(v >> 8);
        out[3 * g + 2] = static_cast<unsigned char>(v);
    }
}

// A group holding a character outside the alphabet: valid only as the padded
// last group, "xx==" or "xxx=" with the unused bits clear.
void Base64Decoder::decodeLastGroup(const char* group, std::string& bytes) {
    // dataChars becomes the index of the first '='; 4 means none has been seen.
    std::size_t dataChars = 4;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(group[i]);
        if (c == '=') {
            if (dataChars == 4) dataChars = i;
        } else if (kTable3[c] == kBad) {
            fail("invalid character code " + std::to_string(c) + " at position " + std::to_string(position_ + i));
        } else if (dataChars != 4) {
            fail("padding at position " + std::to_string(position_ + dataChars));
        }
    }
    // One data character cannot fill a byte, so "x===" and "====" are refused.
    if (dataChars < 2) fail("padding at position " + std::to_string(position_ + dataChars));
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < dataChars; ++i) v = v << 6 | kTable3[static_cast<unsigned char>(group[i])];
    // "xx==" carries 12 bits for one byte (4 unused) and "xxx=" carries 18 bits for two bytes (2
    // unused). For example, "QQ==" gives v = 0x410, whose low 4 bits are clear, and 0x41 after the
    // shift.
    const std::size_t unusedBits = dataChars == 2 ? 4 : 2;
    if ((v & ((1u << unusedBits) - 1)) != 0) fail("non-zero bits before the padding");
    v >>= unusedBits;
    if (dataChars == 3) bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v));
    padded_ = true;
    // The offset of the first '=' in the whole text, used by later messages.
    paddingAt_ = position_ + dataChars;
    // decodeGroups returns before its loop step adds this group's 4 characters, so they are
    // counted here.
    position_ += 4;
}

void Base64Decoder::finish() const {
    // position_ plus carried_ is the length of the whole text received.
    if (carried_ != 0)
        fail("length " + std::to_string(position_ + carried_) + " is not a multiple of 4");
}

}  // namespace wire
