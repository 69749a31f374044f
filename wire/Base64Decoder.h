// Decodes Base64 text (RFC 4648, standard alphabet, padded) that arrives in
// pieces of any size, accepting only the canonical form: no characters outside
// the alphabet (no blanks or line breaks), "=" only in the last one or two
// places of the whole text, unused bits before the padding clear, and (checked
// in finish) a length that is a multiple of four. Whole 4-character groups are
// decoded at once through tables; a group cut by a piece's end is carried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wire {

class Base64Decoder {
public:
    // Appends the bytes of `text` to `bytes`; throws WireError as soon as the
    // text is known bad.
    void decode(std::string_view text, std::string& bytes);
    // Throws WireError unless the text ended on a whole group.
    void finish() const;

private:
    void decodeGroups(const char* text, std::size_t groups, std::string& bytes);
    void decodeLastGroup(const char* group, std::string& bytes);

    char carry_[4] = {};
    std::size_t carried_ = 0;
    std::uint64_t position_ = 0;  // characters decoded so far (not counting carried ones)
    bool padded_ = false;
    std::uint64_t paddingAt_ = 0;
};

}  // namespace wire
