// Whole-text Base64 on top of the streaming encoder and decoder.
#include "Base64Decoder.h"
#include "Base64Encoder.h"
#include "WireCodec.h"

namespace wire {

std::string encodeBase64(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    Base64Encoder encoder;
    encoder.encode(bytes, text);
    encoder.finish(text);
    return text;
}

std::string decodeBase64(std::string_view text) {
    // The length is known here, so it is refused before anything is decoded.
    if (text.size() % 4 != 0)
        throw WireError("bad Base64: length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    Base64Decoder decoder;
    decoder.decode(text, bytes);
    decoder.finish();
    return bytes;
}

}  // namespace wire
