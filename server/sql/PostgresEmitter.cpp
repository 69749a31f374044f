#include "PostgresEmitter.h"

namespace sql {

namespace {

// An escape-string literal: it reads the same whatever the session's
// standard_conforming_strings says, so a backslash of the value can never end
// the literal early.
std::string quoted(const std::string& text) {
    std::string out = "E'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += c;
        out += c;
    }
    return out + "'";
}

std::string identifier(const std::string& name) { return "\"" + name + "\""; }

std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool isFixedWidthColumn(const Expr& expr) {
    return expr.type == Expr::Type::Column && (expr.column->flags & wire::FixedWidth);
}

bool isFloatingColumn(const Expr& expr) {
    return expr.type == Expr::Type::Column &&
           (expr.column->kind == wire::ColumnKind::Single || expr.column->kind == wire::ColumnKind::Double);
}

bool containsCount(const Expr& expr) {
    if (expr.type == Expr::Type::CountAll) return true;
    return expr.argument && containsCount(*expr.argument);
}

bool isAggregated(const SelectStatement& statement) {
    bool aggregated = !statement.groupBy.empty();
    for (const SelectItem& item : statement.items) aggregated = aggregated || containsCount(*item.expr);
    for (const OrderItem& item : statement.orderBy) aggregated = aggregated || containsCount(*item.expr);
    return aggregated;
}

// The 64-bit range a CAST to INT is clamped to, as SQLite does.
std::string clampedToInt64(const std::string& numeric) {
    return "CAST(LEAST(GREATEST(" + numeric + ", -9223372036854775808), 9223372036854775807) AS bigint)";
}

}  // namespace

std::string PostgresEmitter::emit(const SelectStatement& statement, const std::vector<wire::Column>& columns) {
    statement_ = &statement;
    table_ = identifier(statement.table);
    const TableDef* table = schema_.findTable(statement.table);
    rowOrder_ = table_ + "." + identifier(table->rowOrderColumn());
    aggregated_ = isAggregated(statement);

    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < statement.items.size(); ++i)
        sql += (i ? ", " : "") + selectItem(statement.items[i], columns[i].name);
    sql += " FROM " + table_;
    if (statement.where) sql += " WHERE " + condition(*statement.where);
    for (std::size_t i = 0; i < statement.groupBy.size(); ++i)
        sql += (i ? ", " : " GROUP BY ") + comparable(*statement.groupBy[i], Place::Rows);
    sql += orderBy();
    if (statement.top) sql += " LIMIT " + std::to_string(*statement.top);
    return sql;
}

std::string PostgresEmitter::selectItem(const SelectItem& item, const std::string& name) const {
    const Expr& expr = *item.expr;
    // Fixed-width values leave the server without their padding blanks.
    std::string value = isFixedWidthColumn(expr) ? "rtrim(" + expression(expr, Place::Groups) + ", ' ')"
                                                 : expression(expr, Place::Groups);
    return value + " AS " + identifier(name);
}

std::string PostgresEmitter::expression(const Expr& expr, Place place) const {
    // A text grouped without its trailing blanks may differ in them within the
    // group; the group yields one of its values, as SQLite does.
    if (place == Place::Groups && aggregated_ && isTrimmedGroupKey(expr))
        return "min(" + expression(expr, Place::Rows) + ")";
    switch (expr.type) {
    case Expr::Type::Column: return table_ + "." + identifier(expr.column->name);
    case Expr::Type::TextLiteral: return quoted(expr.text);
    case Expr::Type::Integer: return std::to_string(expr.number);
    case Expr::Type::CountAll: return "count(*)";
    case Expr::Type::Left:
        return "substr(" + blankPadded(*expr.argument, place) + ", 1, " + std::to_string(expr.number) + ")";
    case Expr::Type::Right: return "right(" + blankPadded(*expr.argument, place) + ", " + std::to_string(expr.number) + ")";
    case Expr::Type::CastInt: return castToInteger(*expr.argument, place);
    case Expr::Type::OutputRef: return expression(*statement_->items[expr.outputIndex].expr, Place::Groups);
    }
    return {};
}

// A fixed-width column as the cloud database holds it: filled with blanks to
// its width, so that LEFT and RIGHT count the padding. (A char(n) value turns
// into text without its blanks; rpad puts them back.)
std::string PostgresEmitter::blankPadded(const Expr& expr, Place place) const {
    if (!isFixedWidthColumn(expr)) return expression(expr, place);
    return "rpad(" + expression(expr, place) + ", " + std::to_string(expr.column->size) + ", ' ')";
}

// CAST(x AS INT) as SQLite computes it: a real is cut toward zero; a text
// gives its leading integer after blanks (0 when there is none), clamped to
// 64 bits; NULL stays NULL.
std::string PostgresEmitter::castToInteger(const Expr& argument, Place place) const {
    const std::string value = expression(argument, place);
    if (argument.valueClass == ValueClass::Number) {
        if (isFloatingColumn(argument)) return clampedToInt64("trunc(" + value + ")::numeric");
        return "CAST(" + value + " AS bigint)";
    }
    const std::string leadingInteger = "substring(" + value + " from '^[ \\t\\n\\v\\f\\r]*([-+]?[0-9]+)')";
    return "CASE WHEN " + value + " IS NULL THEN NULL ELSE " +
           clampedToInt64("COALESCE(" + leadingInteger + "::numeric, 0)") + " END";
}

// A text in a form whose comparisons ignore trailing blanks: a char(n) column
// compares so by itself (and keeps its index usable), a literal loses them
// here, anything else through rtrim. Numbers as they are.
std::string PostgresEmitter::comparable(const Expr& expr, Place place) const {
    if (expr.valueClass != ValueClass::Text || isFixedWidthColumn(expr)) return expression(expr, place);
    if (expr.type == Expr::Type::TextLiteral) return quoted(withoutTrailingBlanks(expr.text));
    return "rtrim(" + expression(expr, place) + ", ' ')";
}

std::string PostgresEmitter::condition(const Condition& condition) const {
    switch (condition.type) {
    case Condition::Type::And:
    case Condition::Type::Or: return terms(condition, 0, condition.terms.size());
    case Condition::Type::Equals:
        return "(" + comparable(*condition.left, Place::Rows) + " = " + comparable(*condition.right, Place::Rows) + ")";
    case Condition::Type::IsNull: return "(" + expression(*condition.left, Place::Rows) + " IS NULL)";
    case Condition::Type::In: {
        std::string sql = "(" + comparable(*condition.left, Place::Rows) + " IN (";
        for (std::size_t i = 0; i < condition.values.size(); ++i)
            sql += (i ? ", " : "") + comparable(*condition.values[i], Place::Rows);
        return sql + "))";
    }
    case Condition::Type::Like:
        // LIKE of PostgreSQL is case-sensitive and knows only % and _ once the
        // escape character is switched off. Trailing blanks of the value do
        // not count; those of the pattern do.
        return "(rtrim(" + expression(*condition.left, Place::Rows) + ", ' ') LIKE " + quoted(condition.pattern) +
               " ESCAPE '')";
    }
    return {};
}

// A long AND/OR chain is written as a balanced tree, so the parser's recursion
// grows with the logarithm of its length.
std::string PostgresEmitter::terms(const Condition& chain, std::size_t first, std::size_t count) const {
    if (count == 1) return condition(*chain.terms[first]);
    const std::size_t half = count / 2;
    const char* op = chain.type == Condition::Type::And ? " AND " : " OR ";
    return "(" + terms(chain, first, half) + op + terms(chain, first + half, count - half) + ")";
}

// The order SQLite gives: the ORDER BY items, then rows in the order they
// were stored; groups, without ORDER BY, in the order of their keys.
std::string PostgresEmitter::orderBy() const {
    std::vector<std::string> keys;
    for (const OrderItem& item : statement_->orderBy) keys.push_back(orderKey(*item.expr, item.descending));
    if (!aggregated_) {
        keys.push_back(rowOrder_);
    } else if (statement_->orderBy.empty()) {
        for (const ExprPtr& key : statement_->groupBy) keys.push_back(orderKey(*key, false));
    }
    std::string sql;
    for (std::size_t i = 0; i < keys.size(); ++i) sql += (i ? ", " : " ORDER BY ") + keys[i];
    return sql;
}

// SQLite orders NULL before every value and texts by their bytes.
std::string PostgresEmitter::orderKey(const Expr& expr, bool descending) const {
    std::string key = comparable(expr, Place::Groups);
    if (expr.valueClass == ValueClass::Text) key += " COLLATE \"C\"";
    return key + (descending ? " DESC NULLS LAST" : " NULLS FIRST");
}

bool PostgresEmitter::isTrimmedGroupKey(const Expr& expr) const {
    if (expr.valueClass != ValueClass::Text || isFixedWidthColumn(expr) || expr.type == Expr::Type::OutputRef)
        return false;
    for (const ExprPtr& key : statement_->groupBy)
        if (sameExpression(expr, *key)) return true;
    return false;
}

}  // namespace sql
