#include "SqliteEmitter.h"

namespace sql {

namespace {

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

std::string identifier(const std::string& name) { return "\"" + name + "\""; }

bool isFixedWidthColumn(const Expr& expr) {
    return expr.type == Expr::Type::Column && (expr.column->flags & wire::FixedWidth);
}

// Text comparisons, groupings and orderings ignore trailing blanks.
std::string withTextCollation(std::string sql, const Expr& expr) {
    return expr.valueClass == ValueClass::Text ? sql + " COLLATE RTRIM" : sql;
}

// LIKE pattern as a GLOB pattern: GLOB is case-sensitive, and only % and _
// of the pattern are wildcards, so GLOB's own wildcards are bracketed.
std::string globPattern(const std::string& like) {
    std::string glob;
    for (char c : like) {
        switch (c) {
        case '%': glob += '*'; break;
        case '_': glob += '?'; break;
        case '*': glob += "[*]"; break;
        case '?': glob += "[?]"; break;
        case '[': glob += "[[]"; break;
        default: glob += c; break;
        }
    }
    return glob;
}

}  // namespace

std::string SqliteEmitter::emit(const SelectStatement& statement, const std::vector<wire::Column>& columns) {
    table_ = identifier(statement.table);
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < statement.items.size(); ++i)
        sql += (i ? ", " : "") + selectItem(statement.items[i], columns[i].name);
    sql += " FROM " + table_;
    if (statement.where) sql += " WHERE " + condition(*statement.where);
    for (std::size_t i = 0; i < statement.groupBy.size(); ++i)
        sql += (i ? ", " : " GROUP BY ") + withTextCollation(expression(*statement.groupBy[i]), *statement.groupBy[i]);
    for (std::size_t i = 0; i < statement.orderBy.size(); ++i)
        sql += (i ? ", " : " ORDER BY ") + orderItem(statement.orderBy[i]);
    if (statement.top) sql += " LIMIT " + std::to_string(*statement.top);
    return sql;
}

// Column references elsewhere are qualified with the table, so a result name
// never stands in for a table column of the same name.
std::string SqliteEmitter::selectItem(const SelectItem& item, const std::string& name) const {
    const Expr& expr = *item.expr;
    // Fixed-width values leave the server without their padding blanks.
    std::string value = isFixedWidthColumn(expr) ? "rtrim(" + expression(expr) + ", ' ')" : expression(expr);
    return value + " AS " + identifier(name);
}

std::string SqliteEmitter::expression(const Expr& expr) const {
    switch (expr.type) {
    case Expr::Type::Column: return table_ + "." + identifier(expr.column->name);
    case Expr::Type::TextLiteral: return quoted(expr.text);
    case Expr::Type::Integer: return std::to_string(expr.number);
    case Expr::Type::CountAll: return "count(*)";
    case Expr::Type::Left: return "substr(" + blankPadded(*expr.argument) + ", 1, " + std::to_string(expr.number) + ")";
    case Expr::Type::Right:
        // substr(x, -0) would be the whole text; RIGHT(x, 0) is empty.
        if (expr.number == 0) return "substr(" + blankPadded(*expr.argument) + ", 1, 0)";
        return "substr(" + blankPadded(*expr.argument) + ", -" + std::to_string(expr.number) + ")";
    case Expr::Type::CastInt: return "CAST(" + expression(*expr.argument) + " AS INTEGER)";
    case Expr::Type::OutputRef: return std::to_string(expr.outputIndex + 1);
    }
    return {};
}

// A fixed-width column as the cloud database holds it: filled with blanks to
// its width, so that LEFT and RIGHT count the padding.
std::string SqliteEmitter::blankPadded(const Expr& expr) const {
    if (!isFixedWidthColumn(expr)) return expression(expr);
    const std::string width = std::to_string(expr.column->size);
    return "substr(" + expression(expr) + " || " + quoted(std::string(expr.column->size, ' ')) + ", 1, " + width + ")";
}

std::string SqliteEmitter::condition(const Condition& condition) const {
    switch (condition.type) {
    case Condition::Type::And:
    case Condition::Type::Or: return terms(condition, 0, condition.terms.size());
    case Condition::Type::Equals:
        return "(" + expression(*condition.left) + " = " +
               withTextCollation(expression(*condition.right), *condition.left) + ")";
    case Condition::Type::IsNull: return "(" + expression(*condition.left) + " IS NULL)";
    case Condition::Type::In: {
        std::string sql = "(" + withTextCollation(expression(*condition.left), *condition.left) + " IN (";
        for (std::size_t i = 0; i < condition.values.size(); ++i)
            sql += (i ? ", " : "") + expression(*condition.values[i]);
        return sql + "))";
    }
    case Condition::Type::Like:
        // Trailing blanks of the value do not count; those of the pattern do.
        return "(rtrim(" + expression(*condition.left) + ", ' ') GLOB " + quoted(globPattern(condition.pattern)) + ")";
    }
    return {};
}

// A long AND/OR chain is written as a balanced tree, so SQLite's expression
// depth grows with the logarithm of its length, not the length.
std::string SqliteEmitter::terms(const Condition& chain, std::size_t first, std::size_t count) const {
    if (count == 1) return condition(*chain.terms[first]);
    const std::size_t half = count / 2;
    const char* op = chain.type == Condition::Type::And ? " AND " : " OR ";
    return "(" + terms(chain, first, half) + op + terms(chain, first + half, count - half) + ")";
}

std::string SqliteEmitter::orderItem(const OrderItem& item) const {
    std::string sql = withTextCollation(expression(*item.expr), *item.expr);
    return item.descending ? sql + " DESC" : sql;
}

}  // namespace sql
