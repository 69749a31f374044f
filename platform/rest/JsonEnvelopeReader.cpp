/*
 * Parses a reply body as a byte-driven state machine while the body arrives. feed() sends each
 * byte, by lexer_, to structure(), rawString(), decodedString() or the scalar and byte order mark
 * steps. frames_ holds one entry per open container, with what that container expects next and its
 * current member name. Text outside payloads is appended to kept_ and counted against
 * maxOutsideBytes_. Payload strings go decoded to the sink, and the sink's reference takes their
 * place in kept_. finish() must follow the last feed(); it parses kept_ with JsonReplyParser.
 */
#include "JsonEnvelopeReader.h"

#include "EJSONParseException.h"
#include "ENetHTTPClientException.h"
#include "JsonReplyParser.h"

namespace rest {
namespace {

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Accepts any byte that can continue a number or true/false/null, exponents and signs included;
// whether the run is a valid literal is left to the final parse.
bool isScalarCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Ends a run of plain string characters: the closing quote, an escape, or a
// control character (which JSON does not allow unescaped).
bool endsRun(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

constexpr unsigned char kBom[] = {0xEF, 0xBB, 0xBF};

}  // namespace

JsonEnvelopeReader::JsonEnvelopeReader(std::size_t maxOutsideBytes, PayloadStringSink* payloads)
    : maxOutsideBytes_(maxOutsideBytes), payloads_(payloads) {}

void JsonEnvelopeReader::invalid(const char* what) const {
    throw EJSONParseException(QStringLiteral("Reply is not valid JSON: %1").arg(QString::fromUtf8(what)));
}

// Every byte outside payload strings is counted, whitespace included, and the bound is checked
// after each addition; with a bound of 100 the 101st byte is refused.
void JsonEnvelopeReader::countOutside(std::size_t bytes) {
    outside_ += bytes;
    if (outside_ > maxOutsideBytes_)
        throw ENetHTTPClientException(
            QStringLiteral("Reply refused: its body is larger than %1 bytes outside its data-set payloads")
                .arg(maxOutsideBytes_));
}

// Each step either advances at itself or returns the next position, and all lexing state lives in
// members, so a token split between two pieces resumes in the next call.
void JsonEnvelopeReader::feed(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        switch (lexer_) {
        case Lexer::Structure: at = structure(bytes, at); break;
        case Lexer::Scalar:
            if (!isScalarCharacter(bytes[at])) {
                lexer_ = Lexer::Structure;
                valueDone();  // the character is read again as structure
                break;
            }
            countOutside(1);
            keep(bytes[at++]);
            break;
        case Lexer::RawString:
        case Lexer::RawEscape: at = rawString(bytes, at); break;
        case Lexer::Key:
        case Lexer::Payload: at = decodedString(bytes, at); break;
        // The byte order mark is checked one byte at a time so that it may be split across pieces;
        // its bytes are counted but not kept.
        case Lexer::Bom:
            countOutside(1);
            if (static_cast<unsigned char>(bytes[at++]) != kBom[bomBytes_++]) invalid("damaged byte order mark");
            if (bomBytes_ == 3) lexer_ = Lexer::Structure;
            break;
        }
    }
}

std::size_t JsonEnvelopeReader::structure(std::string_view bytes, std::size_t at) {
    const char c = bytes[at];
    countOutside(1);
    if (isWhitespace(c)) return at + 1;
    switch (expect()) {
    case Expect::Value: startValue(c); break;
    case Expect::ValueOrClose:
        if (c == ']') closeContainer(c);
        else startValue(c);
        break;
    // KeyOrClose is set only right after '{', so '}' is accepted there but not after a comma,
    // which rejects a trailing comma.
    case Expect::KeyOrClose:
    case Expect::Key:
        if (c == '}' && expect() == Expect::KeyOrClose) {
            closeContainer(c);
        } else if (c == '"') {
            keep(c);
            key_.clear();
            // The key's raw bytes, escapes as written, go to kept_, while key_ receives its
            // decoded text for the payload position test.
            lexer_ = Lexer::Key;
        } else {
            invalid("a member name was expected");
        }
        break;
    case Expect::Colon:
        if (c != ':') invalid("\":\" was expected after a member name");
        keep(c);
        expect() = Expect::Value;
        break;
    case Expect::CommaOrClose:
        if (c == ',') {
            keep(c);
            Frame& frame = frames_.back();
            // Members are counted by commas, so with kMaxMembers 10000 an object of 10000 members
            // passes and the comma before member 10001 fails, the same count JsonReplyParser uses.
            if (frame.object && ++frame.members >= JsonReplyParser::kMaxMembers)
                invalid("too many members in one object");
            frame.expect = frame.object ? Expect::Key : Expect::Value;
        } else {
            closeContainer(c);
        }
        break;
    case Expect::End: invalid("text after the value");
    }
    return at + 1;
}

void JsonEnvelopeReader::startValue(char c) {
    switch (c) {
    case '{': openContainer(true); return;
    case '[': openContainer(false); return;
    case '"':
        // Only string values at the payload position go to the sink, and the innermost frame's key
        // names the data set; other values there, and every string when there is no sink, are kept
        // as raw text.
        if (payloads_ && atPayloadPosition()) {
            payloads_->beginPayload(frames_.back().key);
            lexer_ = Lexer::Payload;
        } else {
            keep(c);
            lexer_ = Lexer::RawString;
        }
        return;
    default: break;
    }
    if (c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n') {
        keep(c);
        lexer_ = Lexer::Scalar;
    } else if (static_cast<unsigned char>(c) == kBom[0] && frames_.empty() && kept_.empty() && bomBytes_ == 0) {
        bomBytes_ = 1;
        lexer_ = Lexer::Bom;
    } else {
        invalid("a value was expected");
    }
}

void JsonEnvelopeReader::valueDone() { expect() = frames_.empty() ? Expect::End : Expect::CommaOrClose; }

void JsonEnvelopeReader::openContainer(bool object) {
    // Caps nesting at kMaxDepth frames, so the 513th open bracket fails, as it would in
    // JsonReplyParser.
    if (frames_.size() >= JsonReplyParser::kMaxDepth) invalid("nesting too deep");
    keep(object ? '{' : '[');
    frames_.push_back({object, object ? Expect::KeyOrClose : Expect::ValueOrClose, 0, {}});
}

void JsonEnvelopeReader::closeContainer(char c) {
    if (frames_.empty() || c != (frames_.back().object ? '}' : ']')) invalid("unexpected character");
    keep(c);
    frames_.pop_back();
    valueDone();
}

// A member value of result[i].fields.FDataSets.
bool JsonEnvelopeReader::atPayloadPosition() const {
    // Frames, outermost first: the top object at member result, the result array, an element
    // object at member fields, the fields object at member FDataSets, and the FDataSets object
    // whose member value is starting.
    return frames_.size() == 5 && frames_[0].object && frames_[0].key == "result" && !frames_[1].object &&
           frames_[2].object && frames_[2].key == "fields" && frames_[3].object && frames_[3].key == "FDataSets" &&
           frames_[4].object;
}

// Keeps a string that is not decoded byte for byte, escapes untouched; RawEscape makes the byte
// after a backslash, even a quote that arrives in the next piece, be kept without ending the
// string.
std::size_t JsonEnvelopeReader::rawString(std::string_view bytes, std::size_t at) {
    if (lexer_ == Lexer::RawEscape) {
        countOutside(1);
        keep(bytes[at]);
        lexer_ = Lexer::RawString;
        return at + 1;
    }
    std::size_t end = at;
    while (end < bytes.size() && bytes[end] != '"' && bytes[end] != '\\') ++end;
    countOutside(end - at);
    keep(bytes.substr(at, end - at));
    if (end == bytes.size()) return end;
    countOutside(1);
    keep(bytes[end]);
    if (bytes[end] == '\\') {
        lexer_ = Lexer::RawEscape;
    } else {
        lexer_ = Lexer::Structure;
        valueDone();
    }
    return end + 1;
}

// Key bytes are kept and counted as written, while payload bytes are neither kept nor counted;
// both are decoded and emitted to key_ or the sink.
std::size_t JsonEnvelopeReader::decodedString(std::string_view bytes, std::size_t at) {
    const bool key = lexer_ == Lexer::Key;
    if (escape_ != Escape::None) {
        if (key) {
            countOutside(1);
            keep(bytes[at]);
        }
        escapedCharacter(bytes[at]);
        return at + 1;
    }
    std::size_t end = at;
    while (end < bytes.size() && !endsRun(bytes[end])) ++end;
    const std::string_view run = bytes.substr(at, end - at);
    if (key) {
        countOutside(run.size());
        keep(run);
    }
    if (!run.empty()) emitDecoded(run);
    if (end == bytes.size()) return end;
    const char c = bytes[end];
    if (key) {
        countOutside(1);
        keep(c);
    }
    if (c == '\\') escape_ = Escape::Backslash;
    else if (c == '"') endDecodedString();
    else invalid("control character inside a string");
    return end + 1;
}

void JsonEnvelopeReader::escapedCharacter(char c) {
    switch (escape_) {
    case Escape::Backslash: {
        const char* simple = "\"\\/bfnrt";
        const char* decoded = "\"\\/\b\f\n\r\t";
        if (c == 'u') {
            escape_ = Escape::Hex;
            hex_ = 0;
            hexDigits_ = 0;
            return;
        }
        const char* found = c == '\0' ? nullptr : std::char_traits<char>::find(simple, 8, c);
        if (!found || highSurrogate_ != 0) invalid("bad escape inside a string");
        escape_ = Escape::None;
        // The decoded byte sits at the same index in decoded as the escape letter in simple; 'n'
        // at index 5 gives a line feed.
        emitDecoded(std::string_view(decoded + (found - simple), 1));
        return;
    }
    case Escape::Hex: {
        const int digit = hexValue(c);
        if (digit < 0) invalid("bad \\u escape inside a string");
        hex_ = hex_ * 16 + static_cast<std::uint32_t>(digit);
        if (++hexDigits_ < 4) return;
        escape_ = Escape::None;
        if (highSurrogate_ != 0) {
            if (hex_ < 0xDC00 || hex_ > 0xDFFF) invalid("lone surrogate inside a string");
            emitCodePoint(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (hex_ - 0xDC00));
            highSurrogate_ = 0;
        } else if (hex_ >= 0xD800 && hex_ <= 0xDBFF) {
            highSurrogate_ = hex_;
            escape_ = Escape::LowBackslash;
        } else if (hex_ >= 0xDC00 && hex_ <= 0xDFFF) {
            invalid("lone surrogate inside a string");
        } else {
            emitCodePoint(hex_);
        }
        return;
    }
    case Escape::LowBackslash:
        if (c != '\\') invalid("lone surrogate inside a string");
        escape_ = Escape::LowU;
        return;
    case Escape::LowU:
        if (c != 'u') invalid("lone surrogate inside a string");
        escape_ = Escape::Hex;
        hex_ = 0;
        hexDigits_ = 0;
        return;
    case Escape::None: return;
    }
}

// Encodes a code point as one to four UTF-8 bytes; U+00E9 takes the two-byte branch and gives 0xC0
// | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
void JsonEnvelopeReader::emitCodePoint(std::uint32_t codePoint) {
    char utf8[4];
    std::size_t length = 0;
    if (codePoint < 0x80) {
        utf8[length++] = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        utf8[length++] = static_cast<char>(0xC0 | (codePoint >> 6));
        utf8[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        utf8[length++] = static_cast<char>(0xE0 | (codePoint >> 12));
        utf8[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        utf8[length++] = static_cast<char>(0xF0 | (codePoint >> 18));
        utf8[length++] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        utf8[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    emitDecoded(std::string_view(utf8, length));
}

void JsonEnvelopeReader::emitDecoded(std::string_view text) {
    if (lexer_ == Lexer::Payload) {
        payloads_->payloadText(text);
    } else {
        key_.append(text);
    }
}

void JsonEnvelopeReader::endDecodedString() {
    if (highSurrogate_ != 0) invalid("lone surrogate inside a string");
    if (lexer_ == Lexer::Key) {
        // The decoded name becomes the frame's key, which atPayloadPosition and beginPayload read;
        // the frame then expects a colon.
        frames_.back().key = std::move(key_);
        key_.clear();
        frames_.back().expect = Expect::Colon;
        lexer_ = Lexer::Structure;
        return;
    }
    // The sink's reference is counted like outside text, together with its two quotes, and stands
    // as a JSON string in kept_.
    const std::string reference = payloads_->endPayload();
    countOutside(reference.size() + 2);
    keep('"');
    keep(reference);
    keep('"');
    lexer_ = Lexer::Structure;
    valueDone();
}

std::optional<nlohmann::ordered_json> JsonEnvelopeReader::finish() {
    // A top-level scalar has no closing byte, so it ends only here; a body of 42 stays in Scalar
    // until finish.
    if (lexer_ == Lexer::Scalar && frames_.empty()) {
        lexer_ = Lexer::Structure;
        valueDone();
    }
    if (lexer_ == Lexer::Structure && frames_.empty() && top_ == Expect::Value && kept_.empty() && bomBytes_ == 0)
        return std::nullopt;  // a blank body
    // Any unfinished string, escape, byte order mark or open container fails here.
    if (lexer_ != Lexer::Structure || top_ != Expect::End) invalid("the body ends inside its value");
    std::string text = std::move(kept_);
    kept_.clear();
    return JsonReplyParser::parse(text);
}

}  // namespace rest
