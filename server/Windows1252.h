// Texts written by other systems: trade names typed on Windows are stored in
// its Western code page, Windows-1252, rather than in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The bytes read as Windows-1252, as UTF-8. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control
// characters of the same numbers, so no byte is lost.
std::string windows1252ToUtf8(std::string_view bytes);

}  // namespace server
