// Recursive-descent parser of one SELECT statement of the client's SQL dialect.
#pragma once

#include "SqlAst.h"
#include "SqlToken.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace sql {

class SqlParser {
public:
    // Deepest nesting of parentheses and function calls accepted, so that a
    // hostile statement cannot exhaust the stack or SQLite's expression depth.
    static constexpr int kMaxNesting = 32;
    // Widest result of LEFT and RIGHT, and longest LIKE pattern.
    static constexpr std::int64_t kMaxTextLength = 8000;

    explicit SqlParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // Parses the whole token list; throws SqlError where it leaves the dialect.
    SelectStatement parse();

private:
    class NestingGuard;

    void parseSelectList(SelectStatement& statement);
    SelectItem parseSelectItem();
    ConditionPtr parseOr();
    ConditionPtr parseAnd();
    ConditionPtr parsePredicate();
    ExprPtr parseExpression();
    ExprPtr parseFunction(const Token& name);
    ExprPtr parseTextFunction(const Token& name, Expr::Type type);
    ExprPtr parseLiteral();
    std::vector<ExprPtr> parseExpressionList();
    std::vector<OrderItem> parseOrderList();

    const Token& peek() const { return tokens_[at_]; }
    const Token& advance();
    bool peekKeyword(std::string_view keyword) const;
    bool acceptKeyword(std::string_view keyword);
    void expectKeyword(std::string_view keyword);
    const Token& expect(TokenKind kind, std::string_view what);
    // A name that may stand for a table, column or alias: a word that is not reserved.
    const Token& expectName(std::string_view what);
    [[noreturn]] void failExpected(std::string_view what) const;

    std::vector<Token> tokens_;
    std::size_t at_ = 0;
    int nesting_ = 0;
};

}  // namespace sql
