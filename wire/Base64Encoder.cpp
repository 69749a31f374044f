/*
 * Encodes bytes that arrive in pieces. encode first tops up carry_ from the piece and encodes it
 * once it holds three bytes. It then encodes the piece's whole groups in place through kPairs and
 * carries the 0-2 bytes left over. finish writes the carried bytes as a padded last group and
 * resets the carry.
 */
#include "Base64Encoder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace wire {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value: two look-ups per 3-byte group.
constexpr std::array<char, 4096 * 2> makePairs() {
    // Entry 2 * v and the one after it are the two characters of the 12-bit value v.
    std::array<char, 4096 * 2> pairs{};
    for (std::size_t v = 0; v < 4096; ++v) {
        pairs[2 * v] = kAlphabet[v >> 6];
        pairs[2 * v + 1] = kAlphabet[v & 0x3F];
    }
    return pairs;
}

constexpr auto kPairs = makePairs();

}  // namespace

void Base64Encoder::encodeGroups(const unsigned char* in, std::size_t groups, char* out) {
    for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
        // For example, "Man" gives v = 0x4D616E: 0x4D6 looks up "TW" and 0x16E looks up "Fu".
        const std::uint32_t v = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
        std::memcpy(out, &kPairs[2 * (v >> 12)], 2);
        std::memcpy(out + 2, &kPairs[2 * (v & 0xFFF)], 2);
    }
}

void Base64Encoder::encode(std::string_view bytes, std::string& text) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (carried_ > 0) {
        while (carried_ < 3 && size > 0) {
            carry_[carried_++] = *in++;
            --size;
        }
        // The piece ran out before three bytes were carried, so nothing is written yet.
        if (carried_ < 3) return;
        const std::size_t at = text.size();
        text.resize(at + 4);
        encodeGroups(carry_, 1, text.data() + at);
        carried_ = 0;
    }
    const std::size_t groups = size / 3;
    const std::size_t at = text.size();
    text.resize(at + groups * 4);
    encodeGroups(in, groups, text.data() + at);
    for (std::size_t i = groups * 3; i < size; ++i) carry_[carried_++] = in[i];
}

void Base64Encoder::finish(std::string& text) {
    if (carried_ == 0) return;
    // Missing bytes count as zero. For example, the single byte 'M' gives v = 0x4D0000 and the
    // text "TQ==".
    const std::uint32_t v = std::uint32_t{carry_[0]} << 16 | (carried_ == 2 ? std::uint32_t{carry_[1]} << 8 : 0);
    text.push_back(kAlphabet[(v >> 18) & 0x3F]);
    text.push_back(kAlphabet[(v >> 12) & 0x3F]);
    text.push_back(carried_ == 2 ? kAlphabet[(v >> 6) & 0x3F] : '=');
    text.push_back('=');
    carried_ = 0;
}

}  // namespace wire
