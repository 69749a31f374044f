/*
 * Turns a statement into tokens in one left-to-right pass. next skips blanks and picks a reader by
 * the first character, and word, integer and quotedText each move the shared cursor at_ past what
 * they read. Each token carries the 1-based byte position of its first character for error
 * messages, and any byte outside the dialect throws SqlError through failAt.
 */
#include "SqlLexer.h"

#include "SqlErrorText.h"

#include <limits>

namespace sql {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Printable ASCII is shown as itself and any other byte as two hex digits; e.g. 200 gives hex[12]
// and hex[8], so "0xC8".
std::string describeByte(unsigned char c) {
    if (c >= 0x21 && c <= 0x7E) return std::string("unexpected character '") + char(c) + "'";
    static const char* hex = "0123456789ABCDEF";
    return std::string("unexpected byte 0x") + hex[c >> 4] + hex[c & 15];
}

}  // namespace

std::vector<Token> SqlLexer::tokenize() {
    std::vector<Token> tokens;
    do {
        tokens.push_back(next());
    } while (tokens.back().kind != TokenKind::End);
    return tokens;
}

Token SqlLexer::next() {
    while (at_ < input_.size() && isBlank(input_[at_])) ++at_;
    Token token;
    // The position is taken after the blanks, so it points at the token; at end of input the
    // default End token gets position size + 1.
    token.position = at_ + 1;
    if (at_ == input_.size()) return token;

    const char c = input_[at_];
    if (isLetter(c)) return word();
    if (isDigit(c)) return integer();
    if (c == '\'') return quotedText();

    switch (c) {
    case '*': token.kind = TokenKind::Star; break;
    case ',': token.kind = TokenKind::Comma; break;
    case '(': token.kind = TokenKind::OpenParen; break;
    case ')': token.kind = TokenKind::CloseParen; break;
    case '=': token.kind = TokenKind::Equals; break;
    case ';': token.kind = TokenKind::Semicolon; break;
    // failAt throws, so an unknown byte never reaches the lines below.
    default: failAt(token.position, describeByte(static_cast<unsigned char>(c)));
    }
    token.text = std::string(1, c);
    ++at_;
    return token;
}

Token SqlLexer::word() {
    Token token{TokenKind::Word, {}, 0, at_ + 1};
    const std::size_t start = at_;
    while (at_ < input_.size() && (isLetter(input_[at_]) || isDigit(input_[at_]))) ++at_;
    token.text = std::string(input_.substr(start, at_ - start));
    return token;
}

Token SqlLexer::integer() {
    Token token{TokenKind::Integer, {}, 0, at_ + 1};
    const std::size_t start = at_;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    while (at_ < input_.size() && isDigit(input_[at_])) {
        const int digit = input_[at_] - '0';
        // value * 10 + digit fits only while value <= (max - digit) / 10; the check comes before
        // the multiplication, so the int64 never overflows.
        if (value > (max - digit) / 10) failAt(token.position, "number too large");
        value = value * 10 + digit;
        ++at_;
    }
    // "12AB" or "1.5": only whole decimal numbers belong to the dialect.
    if (at_ < input_.size() && (isLetter(input_[at_]) || input_[at_] == '.'))
        failAt(token.position, "malformed number; only whole decimal numbers are accepted");
    token.text = std::string(input_.substr(start, at_ - start));
    token.number = value;
    return token;
}

Token SqlLexer::quotedText() {
    Token token{TokenKind::Text, {}, 0, at_ + 1};
    ++at_;  // opening quote
    for (;;) {
        if (at_ == input_.size()) failAt(token.position, "unterminated text: a closing ' is missing");
        const char c = input_[at_];
        if (c == '\'') {
            // A doubled quote stands for one quote and the scan goes on; e.g. 'it''s' yields it's.
            // A lone quote ends the text.
            if (at_ + 1 < input_.size() && input_[at_ + 1] == '\'') {
                token.text += '\'';
                at_ += 2;
                continue;
            }
            ++at_;
            return token;
        }
        // NUL would pass the UTF-8 check as a one-byte sequence, so it is rejected here.
        if (c == '\0') failAt(at_ + 1, "NUL character inside a text");
        const std::size_t length = utf8SequenceLength(at_);
        if (length == 0) failAt(at_ + 1, "text is not valid UTF-8");
        token.text.append(input_.substr(at_, length));
        at_ += length;
    }
}

std::size_t SqlLexer::utf8SequenceLength(std::size_t at) const {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input_[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint32_t codePoint;
    // Continuation bytes, 0xC0 and 0xC1 (which could only start overlong two-byte forms) and leads
    // above 0xF4 (values past U+10FFFF) all fall to the else and return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the input is invalid.
    if (at + length > input_.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        // Each continuation byte must be 10xxxxxx and adds its low six bits; e.g. E0 80 80 decodes
        // to 0.
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    // That decoded 0 is below 0x800 for a three-byte form, so the sequence is rejected as
    // overlong.
    if (overlong || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return 0;
    return length;
}

}  // namespace sql
