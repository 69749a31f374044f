// One token of a statement of the client's SQL dialect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sql {

enum class TokenKind {
    Word,       // identifier or keyword; keywords are told apart by the parser
    Text,       // quoted text; `text` holds the value with doubled quotes undone
    Integer,    // unsigned decimal integer; `number` holds its value
    Star,
    Comma,
    OpenParen,
    CloseParen,
    Equals,
    Semicolon,
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;          // the word as written, or the text value
    std::int64_t number = 0;   // value of an Integer token
    std::size_t position = 0;  // 1-based byte position in the statement
};

}  // namespace sql
