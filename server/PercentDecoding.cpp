/*
 * Decodes one percent-encoded path segment byte by byte, then checks the whole result for NUL and
 * for well-formed UTF-8. Each failure is reported to the client as HttpError 400. isWellFormedUtf8
 * walks the bytes with sequenceLength, which checks the lead byte, the sequence length and a
 * narrowed range for the second byte.
 */
#include "PercentDecoding.h"

#include "HttpError.h"

namespace server {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Length of the UTF-8 sequence that starts at `at`, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    // Narrowing the second byte rejects what the lead alone cannot. E0 80 80 is an overlong NUL
    // and fails because E0 needs A0..BF. ED A0 80 is a surrogate and fails because ED allows only
    // 80..9F.
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // C0 and C1 are excluded because they can only start overlong two-byte forms. Leads F5..FF and
    // stray continuation bytes 80..BF fall to the final branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text is rejected here, before any byte past the end
    // is read.
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

}  // namespace

bool isWellFormedUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string decodePathSegment(std::string_view encoded) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        // Each digit is read only when it exists: a trailing "%4" gives low = -1 and throws. The
        // position in the message is 1-based, so "%zz" at the start reports position 1.
        const int high = i + 1 < encoded.size() ? hexValue(encoded[i + 1]) : -1;
        const int low = i + 2 < encoded.size() ? hexValue(encoded[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw HttpError(400, "malformed percent escape at position " + std::to_string(i + 1) +
                                     " of the SQL text: \"%\" must be followed by two hexadecimal digits");
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // The check runs after decoding, so it catches "%00" as well as a raw NUL byte.
    if (decoded.find('\0') != std::string::npos)
        throw HttpError(400, "the SQL text contains a NUL character");
    if (!isWellFormedUtf8(decoded)) throw HttpError(400, "the SQL text is not valid UTF-8");
    return decoded;
}

}  // namespace server
