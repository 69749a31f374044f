// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks) of bytes
// that arrive in pieces: each piece's whole 3-byte groups are encoded at once
// through a table of character pairs, and the 0-2 bytes left over are carried
// to the next piece.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wire {

class Base64Encoder {
public:
    // Appends the text of the carried bytes and `bytes`' whole groups to `text`.
    void encode(std::string_view bytes, std::string& text);
    // Appends the last group, padded; the encoder starts over afterwards.
    void finish(std::string& text);

    // Writes 4 * groups characters for 3 * groups bytes.
    static void encodeGroups(const unsigned char* in, std::size_t groups, char* out);

private:
    unsigned char carry_[3] = {};
    std::size_t carried_ = 0;
};

}  // namespace wire
