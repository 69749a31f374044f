// Strict decoding of one percent-encoded path segment into UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace server {

// Turns every "%XX" (two hexadecimal digits, either case) into its byte and
// keeps every other byte as it is ("+" stays "+"). Throws HttpError 400 for a
// "%" that is not followed by two hexadecimal digits, for a result that is not
// well-formed UTF-8, and for a NUL character.
std::string decodePathSegment(std::string_view encoded);

// True when the bytes are well-formed UTF-8: shortest forms only, no UTF-16
// surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(std::string_view bytes);

}  // namespace server
