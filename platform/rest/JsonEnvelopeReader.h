// Reads a reply body as JSON while it arrives, in pieces of any size. The data
// set payloads - the string values of the members of result[i].fields.FDataSets -
// go to a payload sink character by character and are never held; in the JSON
// value each of them is replaced by the short text the sink returns. Everything
// else is kept as text, bounded, and parsed into a JSON value at the end.
//
// Feeding a body in one piece or byte by byte gives the same result.
#pragma once

#include "PayloadStringSink.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rest {

class JsonEnvelopeReader {
public:
    // `maxOutsideBytes`: bound on the JSON text outside payload strings. Without a
    // sink payload strings are kept like any other string.
    JsonEnvelopeReader(std::size_t maxOutsideBytes, PayloadStringSink* payloads);

    // Raises EJSONParseException as soon as the text cannot be JSON,
    // ENetHTTPClientException when the text outside payloads passes its bound,
    // and whatever the sink raises.
    void feed(std::string_view bytes);
    // The value once the body has ended; empty for a blank body. Raises
    // EJSONParseException for a body that ended inside its value or is not JSON.
    std::optional<nlohmann::ordered_json> finish();

private:
    enum class Expect : std::uint8_t { Value, KeyOrClose, Key, Colon, ValueOrClose, CommaOrClose, End };
    enum class Lexer : std::uint8_t { Structure, Scalar, RawString, RawEscape, Key, Payload, Bom };
    enum class Escape : std::uint8_t { None, Backslash, Hex, LowBackslash, LowU };

    struct Frame {
        bool object;
        Expect expect;
        std::size_t members = 0;
        std::string key;  // the member being read (objects)
    };

    std::size_t structure(std::string_view bytes, std::size_t at);
    std::size_t rawString(std::string_view bytes, std::size_t at);
    std::size_t decodedString(std::string_view bytes, std::size_t at);
    void startValue(char c);
    void valueDone();
    void openContainer(bool object);
    void closeContainer(char c);
    bool atPayloadPosition() const;
    void escapedCharacter(char c);
    void emitCodePoint(std::uint32_t codePoint);
    void emitDecoded(std::string_view text);
    void endDecodedString();
    void keep(std::string_view text) { kept_.append(text); }
    void keep(char c) { kept_.push_back(c); }
    void countOutside(std::size_t bytes);
    Expect& expect() { return frames_.empty() ? top_ : frames_.back().expect; }
    [[noreturn]] void invalid(const char* what) const;

    std::size_t maxOutsideBytes_;
    PayloadStringSink* payloads_;
    std::string kept_;  // the JSON text outside payloads, payloads replaced
    std::vector<Frame> frames_;
    Expect top_ = Expect::Value;
    Lexer lexer_ = Lexer::Structure;
    Escape escape_ = Escape::None;
    std::uint32_t hex_ = 0;
    int hexDigits_ = 0;
    std::uint32_t highSurrogate_ = 0;
    int bomBytes_ = 0;
    std::string key_;           // a key being decoded
    std::size_t outside_ = 0;   // bytes read outside payload strings
};

}  // namespace rest
