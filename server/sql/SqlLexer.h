// Splits a statement of the client's SQL dialect into tokens.
#pragma once

#include "SqlToken.h"

#include <string>
#include <string_view>
#include <vector>

namespace sql {

class SqlLexer {
public:
    explicit SqlLexer(std::string_view statement) : input_(statement) {}

    // All tokens in order, ending with one End token. Throws SqlError for a
    // character outside the dialect, an unterminated text, a malformed or too
    // large number, a NUL byte or bytes that are not UTF-8.
    std::vector<Token> tokenize();

private:
    Token next();
    Token word();
    Token integer();
    Token quotedText();
    // Length of the UTF-8 sequence at `at`, or 0 when it is not valid UTF-8.
    std::size_t utf8SequenceLength(std::size_t at) const;

    std::string_view input_;
    std::size_t at_ = 0;
};

}  // namespace sql
