// UTF-8 well-formedness as RFC 3629 defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no truncated sequences.
#pragma once

#include <string_view>

namespace wire {

bool isValidUtf8(std::string_view text);

}  // namespace wire
