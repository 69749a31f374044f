/*
 * Builds a SelectStatement from the token list by recursive descent, one method per grammar rule,
 * all sharing the cursor at_ into tokens_. peek looks at the current token and advance consumes
 * it; the expect and accept helpers combine the two with a check, and a failed check throws
 * SqlError naming what was expected and what was found. Conditions are parsed as OR over AND over
 * predicate, and NestingGuard caps how deep parentheses and function calls may nest.
 */
#include "SqlParser.h"

#include "Schema.h"
#include "SqlErrorText.h"

#include <array>
#include <string>

namespace sql {

namespace {

// Words with a fixed meaning in the dialect; they never name a table, column or alias.
constexpr std::array<std::string_view, 17> kReservedWords = {
    "SELECT", "TOP", "FROM", "WHERE", "GROUP", "ORDER", "BY", "AS", "AND",
    "OR",     "IS",  "NULL", "IN",    "LIKE",  "ASC",   "DESC", "NOT",
};

// Only Word tokens can be reserved; the match uses sameIdentifier, the same comparison as every
// keyword test in the parser.
bool isReserved(const Token& token) {
    if (token.kind != TokenKind::Word) return false;
    for (std::string_view word : kReservedWords)
        if (sameIdentifier(token.text, word)) return true;
    return false;
}

// Error text for the token that was found; a quoted text is named by its kind only, and its
// content is not echoed.
std::string describe(const Token& token) {
    switch (token.kind) {
    case TokenKind::Word: return "'" + token.text + "'";
    case TokenKind::Text: return "a quoted text";
    case TokenKind::Integer: return "the number " + token.text;
    case TokenKind::End: return "the end of the statement";
    default: return "'" + token.text + "'";
    }
}

}  // namespace

class SqlParser::NestingGuard {
public:
    // Adds one level on entry and throws once the count passes kMaxNesting; the destructor gives
    // the level back when the rule returns.
    NestingGuard(SqlParser& parser, std::size_t position) : parser_(parser) {
        if (++parser_.nesting_ > kMaxNesting)
            failAt(position, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    ~NestingGuard() { --parser_.nesting_; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    SqlParser& parser_;
};

// Clauses must come in this fixed order; TOP, WHERE, GROUP BY and ORDER BY are optional.
SelectStatement SqlParser::parse() {
    if (!peekKeyword("SELECT")) {
        failAt(peek().position, "only one SELECT statement is accepted, found " + describe(peek()));
    }
    advance();
    SelectStatement statement;
    if (acceptKeyword("TOP")) {
        // The lexer yields only unsigned integers, so TOP is never negative; TOP 0 is accepted.
        statement.top = expect(TokenKind::Integer, "a whole number of rows after TOP").number;
    }
    parseSelectList(statement);
    // The select list stops at the first token that is not a comma, so that token must be FROM.
    if (!acceptKeyword("FROM")) failExpected("',' or FROM");
    const Token& table = expectName("a table name");
    statement.table = table.text;
    statement.tablePosition = table.position;
    if (acceptKeyword("WHERE")) statement.where = parseOr();
    if (acceptKeyword("GROUP")) {
        expectKeyword("BY");
        statement.groupBy = parseExpressionList();
    }
    if (acceptKeyword("ORDER")) {
        expectKeyword("BY");
        statement.orderBy = parseOrderList();
    }
    // One trailing semicolon is skipped; anything after it, a second semicolon included, is an
    // error.
    if (peek().kind == TokenKind::Semicolon) advance();
    if (peek().kind != TokenKind::End) failExpected("the end of the statement");
    return statement;
}

void SqlParser::parseSelectList(SelectStatement& statement) {
    statement.items.push_back(parseSelectItem());
    while (peek().kind == TokenKind::Comma) {
        advance();
        statement.items.push_back(parseSelectItem());
    }
}

SelectItem SqlParser::parseSelectItem() {
    SelectItem item;
    item.position = peek().position;
    if (peek().kind == TokenKind::Star) {
        advance();
        item.star = true;
        return item;
    }
    item.expr = parseExpression();
    if (acceptKeyword("AS")) item.alias = expectName("a column alias after AS").text;
    return item;
}

ConditionPtr SqlParser::parseOr() {
    const std::size_t position = peek().position;
    ConditionPtr first = parseAnd();
    // A single term is returned unwrapped, so an Or or And node always holds two or more terms.
    if (!peekKeyword("OR")) return first;
    auto either = std::make_unique<Condition>();
    either->type = Condition::Type::Or;
    either->position = position;
    either->terms.push_back(std::move(first));
    while (acceptKeyword("OR")) either->terms.push_back(parseAnd());
    return either;
}

ConditionPtr SqlParser::parseAnd() {
    const std::size_t position = peek().position;
    ConditionPtr first = parsePredicate();
    if (!peekKeyword("AND")) return first;
    auto both = std::make_unique<Condition>();
    both->type = Condition::Type::And;
    both->position = position;
    both->terms.push_back(std::move(first));
    while (acceptKeyword("AND")) both->terms.push_back(parsePredicate());
    return both;
}

ConditionPtr SqlParser::parsePredicate() {
    // Here "(" always opens a grouped condition, never an expression, so (a) = 1 is not accepted;
    // the guard holds the level while the inner chain is parsed.
    if (peek().kind == TokenKind::OpenParen) {
        NestingGuard guard(*this, peek().position);
        advance();
        ConditionPtr inner = parseOr();
        expect(TokenKind::CloseParen, "')'");
        return inner;
    }
    auto condition = std::make_unique<Condition>();
    condition->position = peek().position;
    // Either side of "=" may be any expression, a literal included; IS NULL, IN and LIKE take only
    // the left one.
    condition->left = parseExpression();
    if (peek().kind == TokenKind::Equals) {
        advance();
        condition->type = Condition::Type::Equals;
        condition->right = parseExpression();
    } else if (acceptKeyword("IS")) {
        expectKeyword("NULL");
        condition->type = Condition::Type::IsNull;
    } else if (acceptKeyword("IN")) {
        condition->type = Condition::Type::In;
        expect(TokenKind::OpenParen, "'(' after IN");
        // The IN list holds at least one literal and never a column or function.
        condition->values.push_back(parseLiteral());
        while (peek().kind == TokenKind::Comma) {
            advance();
            condition->values.push_back(parseLiteral());
        }
        expect(TokenKind::CloseParen, "',' or ')' in the IN list");
    } else if (acceptKeyword("LIKE")) {
        condition->type = Condition::Type::Like;
        const Token& pattern = expect(TokenKind::Text, "a quoted pattern after LIKE");
        // The limit applies to the pattern's bytes after doubled quotes are undone.
        if (pattern.text.size() > kMaxTextLength)
            failAt(pattern.position, "LIKE pattern longer than " + std::to_string(kMaxTextLength) + " bytes");
        condition->pattern = pattern.text;
    } else {
        failExpected("'=', IS NULL, IN or LIKE");
    }
    return condition;
}

ExprPtr SqlParser::parseExpression() {
    const Token& token = peek();
    // Only a word followed by "(" is a function call, so LEFT, COUNT or CAST can still name a
    // column when no "(" follows, because they are not reserved.
    if (token.kind == TokenKind::Text || token.kind == TokenKind::Integer) return parseLiteral();
    if (token.kind != TokenKind::Word || isReserved(token)) failExpected("a column name or an expression");
    const Token& name = advance();
    if (peek().kind == TokenKind::OpenParen) return parseFunction(name);
    auto column = std::make_unique<Expr>();
    column->type = Expr::Type::Column;
    column->position = name.position;
    column->text = name.text;
    return column;
}

ExprPtr SqlParser::parseFunction(const Token& name) {
    // The guard lasts until this returns, so nested arguments such as CAST(CAST(a AS INT) AS INT)
    // each count one level.
    NestingGuard guard(*this, name.position);
    advance();  // "("
    // LEFT and RIGHT build their own node and consume their closing ")" themselves.
    if (sameIdentifier(name.text, "LEFT")) return parseTextFunction(name, Expr::Type::Left);
    if (sameIdentifier(name.text, "RIGHT")) return parseTextFunction(name, Expr::Type::Right);
    auto call = std::make_unique<Expr>();
    call->position = name.position;
    if (sameIdentifier(name.text, "COUNT")) {
        call->type = Expr::Type::CountAll;
        expect(TokenKind::Star, "'*' in COUNT(*)");
    } else if (sameIdentifier(name.text, "CAST")) {
        call->type = Expr::Type::CastInt;
        call->argument = parseExpression();
        expectKeyword("AS");
        const Token& target = expect(TokenKind::Word, "INT after AS in CAST");
        // The target is read as any Word and checked afterwards, so CAST(a AS TEXT) fails at the
        // word TEXT.
        if (!sameIdentifier(target.text, "INT")) failAt(target.position, "CAST converts only AS INT");
    } else {
        failAt(name.position, "unknown function '" + name.text + "'; the functions are COUNT(*), LEFT, RIGHT and CAST");
    }
    expect(TokenKind::CloseParen, "')'");
    return call;
}

ExprPtr SqlParser::parseTextFunction(const Token& name, Expr::Type type) {
    auto call = std::make_unique<Expr>();
    call->type = type;
    call->position = name.position;
    call->argument = parseExpression();
    expect(TokenKind::Comma, "',' and a length");
    const Token& length = expect(TokenKind::Integer, "a whole number as the length");
    // Lengths are never negative because the lexer yields only unsigned integers; 0 is accepted
    // and 8000 is the largest.
    if (length.number > kMaxTextLength)
        failAt(length.position, "length above " + std::to_string(kMaxTextLength));
    call->number = length.number;
    expect(TokenKind::CloseParen, "')'");
    return call;
}

ExprPtr SqlParser::parseLiteral() {
    const Token& token = peek();
    auto literal = std::make_unique<Expr>();
    literal->position = token.position;
    if (token.kind == TokenKind::Text) {
        literal->type = Expr::Type::TextLiteral;
        literal->text = token.text;
    } else if (token.kind == TokenKind::Integer) {
        literal->type = Expr::Type::Integer;
        literal->number = token.number;
    } else {
        failExpected("a quoted text or a whole number");
    }
    advance();
    return literal;
}

std::vector<ExprPtr> SqlParser::parseExpressionList() {
    std::vector<ExprPtr> list;
    list.push_back(parseExpression());
    while (peek().kind == TokenKind::Comma) {
        advance();
        list.push_back(parseExpression());
    }
    return list;
}

std::vector<OrderItem> SqlParser::parseOrderList() {
    std::vector<OrderItem> list;
    do {
        // Every pass after the first starts on the comma that kept the loop going; ASC is optional
        // and changes nothing.
        if (!list.empty()) advance();  // ","
        OrderItem item;
        item.expr = parseExpression();
        if (acceptKeyword("DESC")) item.descending = true;
        else acceptKeyword("ASC");
        list.push_back(std::move(item));
    } while (peek().kind == TokenKind::Comma);
    return list;
}

const Token& SqlParser::advance() {
    const Token& token = tokens_[at_];
    // The cursor never moves past End, so peek stays in range however often a rule reads at the
    // end of the statement.
    if (token.kind != TokenKind::End) ++at_;
    return token;
}

bool SqlParser::peekKeyword(std::string_view keyword) const {
    return peek().kind == TokenKind::Word && sameIdentifier(peek().text, keyword);
}

bool SqlParser::acceptKeyword(std::string_view keyword) {
    if (!peekKeyword(keyword)) return false;
    advance();
    return true;
}

void SqlParser::expectKeyword(std::string_view keyword) {
    if (!acceptKeyword(keyword)) failExpected(keyword);
}

// Returns the consumed token by reference into tokens_, which is never changed after construction,
// so callers such as parse may keep it.
const Token& SqlParser::expect(TokenKind kind, std::string_view what) {
    if (peek().kind != kind) failExpected(what);
    return advance();
}

const Token& SqlParser::expectName(std::string_view what) {
    if (peek().kind != TokenKind::Word || isReserved(peek())) failExpected(what);
    return advance();
}

void SqlParser::failExpected(std::string_view what) const {
    // Reports at the current token, e.g. "expected ')', found the end of the statement".
    failAt(peek().position, "expected " + std::string(what) + ", found " + describe(peek()));
}

}  // namespace sql
