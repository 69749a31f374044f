/*
 * Percent-encodes text byte by byte through one escape test: path segments escape dots, while host
 * texts keep them.
 */
#include "PercentEncoding.h"

namespace rest {
namespace {

bool mustEscape(unsigned char byte, bool keepDot) {
    if (byte < 0x21 || byte > 0x7E) return true;
    switch (byte) {
    case '.':
        return !keepDot;
    case '#': case '%': case '/': case ':': case '?': case '\\':
    case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

// Each escaped byte becomes three characters, the upper nibble from kHex first; the UTF-8 bytes
// 0xC3 0xA9 become %C3%A9, and a space becomes %20.
std::string encode(std::string_view utf8, bool keepDot) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (mustEscape(byte, keepDot)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string percentEncode(std::string_view utf8) { return encode(utf8, false); }

std::string percentEncodeHost(std::string_view utf8) { return encode(utf8, true); }

}  // namespace rest
