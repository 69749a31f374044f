#include "Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace wire {

namespace {

// Length of the sequence a lead byte starts, and the allowed range of the
// second byte (narrowed for E0, ED, F0 and F4 to rule out overlong forms,
// surrogates and code points above U+10FFFF); 0 for a byte that cannot lead.
struct Lead {
    int length;
    std::uint8_t secondMin;
    std::uint8_t secondMax;
};

Lead leadOf(std::uint8_t byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of ASCII, the bulk of XML, eight bytes per test.
        std::uint64_t eight;
        while (text.size() - i >= 8 && (std::memcpy(&eight, text.data() + i, 8), (eight & 0x8080808080808080u) == 0))
            i += 8;
        if (i == text.size()) break;
        Lead lead = leadOf(static_cast<std::uint8_t>(text[i]));
        if (lead.length == 0) return false;
        if (lead.length == 1) {
            ++i;
            continue;
        }
        if (text.size() - i < static_cast<std::size_t>(lead.length)) return false;
        auto second = static_cast<std::uint8_t>(text[i + 1]);
        if (second < lead.secondMin || second > lead.secondMax) return false;
        for (int k = 2; k < lead.length; ++k) {
            auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if (next < 0x80 || next > 0xBF) return false;
        }
        i += static_cast<std::size_t>(lead.length);
    }
    return true;
}

}  // namespace wire
