// Percent-encoding of the texts that travel in the REST request path.
#pragma once

#include <string>
#include <string_view>

namespace rest {

// Encodes UTF-8 bytes for one path segment: every byte below 0x21 or above 0x7E,
// and each of # % . / : ? \ ^ ` { | }, becomes "%" and two upper-case hex digits;
// every other byte (quotes, "*", ",", "=", "(", ")", "_", letters, digits...) stays.
std::string percentEncode(std::string_view utf8);

// The same rule for the host part of the URL, except that "." stays.
std::string percentEncodeHost(std::string_view utf8);

}  // namespace rest
