/*
 * Resolves a parsed SELECT against the schema and checks it, filling in each expression's column
 * and value class in place, then works out the result columns sent to the client. bind is the
 * entry point: it looks up the table first, because star expansion and every column lookup read
 * table_, then binds the select list, WHERE, GROUP BY and ORDER BY, and checks grouping last, once
 * every expression has its class. Each broken rule goes to failAt with the position of the
 * offending expression.
 */
#include "SelectBinder.h"

#include "SqlErrorText.h"

#include <cstdint>
#include <limits>
#include <string>

namespace sql {

namespace {

ValueClass classOf(const wire::Column& column) {
    switch (column.kind) {
    case wire::ColumnKind::Text: return ValueClass::Text;
    case wire::ColumnKind::Blob: return ValueClass::Blob;
    default: return ValueClass::Number;
    }
}

const char* nameOf(ValueClass valueClass) {
    switch (valueClass) {
    case ValueClass::Text: return "a text";
    case ValueClass::Number: return "a number";
    case ValueClass::Blob: return "a binary value";
    }
    return "";
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which gives the number of
// characters: "Ação" is 6 bytes but 4 code points.
std::uint32_t codePointCount(const std::string& utf8) {
    std::uint32_t count = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Only the argument chain is searched, since LEFT, RIGHT and CAST each wrap one argument; so
// LEFT(COUNT(*), 2) counts as aggregated.
bool containsCount(const Expr& expr) {
    if (expr.type == Expr::Type::CountAll) return true;
    return expr.argument && containsCount(*expr.argument);
}

}  // namespace

std::vector<wire::Column> SelectBinder::bind(SelectStatement& statement) {
    table_ = schema_.findTable(statement.table);
    if (!table_) failAt(statement.tablePosition, "unknown table '" + statement.table + "'");
    // The statement takes the schema's spelling, so "qzt_sadu" becomes "QZT_SADu" for the SQL
    // written later.
    statement.table = table_->name;

    expandStars(statement);
    // Select items may hold COUNT(*); WHERE and GROUP BY pass false and reject it.
    for (SelectItem& item : statement.items) bindExpression(*item.expr, true);
    if (statement.where) bindCondition(*statement.where);
    for (ExprPtr& expr : statement.groupBy) {
        bindExpression(*expr, false);
        if (expr->type == Expr::Type::TextLiteral || expr->type == Expr::Type::Integer)
            failAt(expr->position, "GROUP BY needs a column or an expression, not a constant");
        if (expr->valueClass == ValueClass::Blob)
            failAt(expr->position, "a binary value cannot be grouped");
    }
    // ORDER BY is bound after the select list, because an alias there takes the value class of an
    // item that is already bound.
    for (OrderItem& item : statement.orderBy) bindOrderItem(*item.expr, statement);
    // Runs last: it compares expressions that must already be bound.
    checkGrouping(statement);

    std::vector<wire::Column> columns;
    for (std::size_t i = 0; i < statement.items.size(); ++i)
        columns.push_back(resultColumn(statement.items[i], i));
    return columns;
}

// Each * becomes one unbound Column expression per table column, in schema order, all at the
// star's position; SELECT *, 1 FROM QZT_SADu gives three items. The items are moved out of the
// statement, which then receives the new list.
void SelectBinder::expandStars(SelectStatement& statement) {
    std::vector<SelectItem> expanded;
    for (SelectItem& item : statement.items) {
        if (!item.star) {
            expanded.push_back(std::move(item));
        } else {
            for (const wire::Column& column : table_->columns) {
                SelectItem one;
                one.position = item.position;
                one.expr = std::make_unique<Expr>();
                one.expr->type = Expr::Type::Column;
                one.expr->position = item.position;
                one.expr->text = column.name;
                expanded.push_back(std::move(one));
            }
        }
        // Checked after every item, so an overlong list fails at the first item that pushes it
        // past the limit.
        if (expanded.size() > kMaxResultColumns)
            failAt(item.position, "more than " + std::to_string(kMaxResultColumns) + " result columns");
    }
    statement.items = std::move(expanded);
}

void SelectBinder::bindExpression(Expr& expr, bool aggregateAllowed) {
    switch (expr.type) {
    case Expr::Type::Column:
        expr.column = table_->findColumn(expr.text);
        if (!expr.column) failAt(expr.position, "unknown column '" + expr.text + "' in table '" + table_->name + "'");
        expr.valueClass = classOf(*expr.column);
        return;
    case Expr::Type::TextLiteral: expr.valueClass = ValueClass::Text; return;
    case Expr::Type::Integer: expr.valueClass = ValueClass::Number; return;
    case Expr::Type::CountAll:
        if (!aggregateAllowed) failAt(expr.position, "COUNT(*) is allowed only in the select list and ORDER BY");
        expr.valueClass = ValueClass::Number;
        return;
    case Expr::Type::Left:
    case Expr::Type::Right:
        // The flag is passed down to the argument, so COUNT(*) wrapped in LEFT is still rejected
        // in WHERE.
        bindExpression(*expr.argument, aggregateAllowed);
        if (expr.argument->valueClass != ValueClass::Text)
            failAt(expr.argument->position, std::string(expr.type == Expr::Type::Left ? "LEFT" : "RIGHT") +
                                                " takes a text, not " + nameOf(expr.argument->valueClass));
        expr.valueClass = ValueClass::Text;
        return;
    case Expr::Type::CastInt:
        bindExpression(*expr.argument, aggregateAllowed);
        if (expr.argument->valueClass == ValueClass::Blob)
            failAt(expr.argument->position, "a binary value cannot be converted to INT");
        expr.valueClass = ValueClass::Number;
        return;
    // Returning here keeps the class copied from the select item in bindOrderItem.
    case Expr::Type::OutputRef: return;  // made by bindOrderItem, already bound
    }
}

void SelectBinder::bindCondition(Condition& condition) {
    switch (condition.type) {
    case Condition::Type::And:
    case Condition::Type::Or:
        for (ConditionPtr& term : condition.terms) bindCondition(*term);
        return;
    case Condition::Type::IsNull: bindExpression(*condition.left, false); return;
    case Condition::Type::Equals: {
        bindExpression(*condition.left, false);
        bindExpression(*condition.right, false);
        const ValueClass left = condition.left->valueClass, right = condition.right->valueClass;
        if (left == ValueClass::Blob || right == ValueClass::Blob)
            failAt(condition.position, "a binary value cannot be compared");
        // No conversion is attempted: AD_ID = '5' is rejected, not compared as a number.
        if (left != right)
            failAt(condition.position,
                   std::string("cannot compare ") + nameOf(left) + " with " + nameOf(right));
        return;
    }
    case Condition::Type::In:
        bindExpression(*condition.left, false);
        if (condition.left->valueClass == ValueClass::Blob)
            failAt(condition.position, "a binary value cannot be compared");
        for (ExprPtr& value : condition.values) {
            bindExpression(*value, false);
            if (value->valueClass != condition.left->valueClass)
                failAt(value->position, std::string("cannot compare ") + nameOf(condition.left->valueClass) +
                                            " with " + nameOf(value->valueClass));
        }
        return;
    case Condition::Type::Like:
        bindExpression(*condition.left, false);
        if (condition.left->valueClass != ValueClass::Text)
            failAt(condition.position, std::string("LIKE applies to a text, not ") +
                                           nameOf(condition.left->valueClass));
        return;
    }
}

// An alias turns the expression into a reference to that select item. The loop keeps going after a
// match, so a second alias of the same name finds the type already OutputRef and is reported as
// ambiguous.
void SelectBinder::bindOrderItem(Expr& expr, const SelectStatement& statement) {
    if (expr.type == Expr::Type::Column) {
        // A result alias takes precedence over a table column of the same name.
        for (std::size_t i = 0; i < statement.items.size(); ++i) {
            const SelectItem& item = statement.items[i];
            if (!item.alias || !sameIdentifier(*item.alias, expr.text)) continue;
            if (expr.type == Expr::Type::OutputRef)
                failAt(expr.position, "ambiguous ORDER BY name '" + expr.text + "'");
            expr.type = Expr::Type::OutputRef;
            expr.outputIndex = i;
            expr.valueClass = item.expr->valueClass;
        }
    }
    bindExpression(expr, true);
    // An OutputRef is never rejected here, even when its select item is a constant.
    if (expr.type == Expr::Type::TextLiteral || expr.type == Expr::Type::Integer)
        failAt(expr.position, "ORDER BY needs a column or an expression, not a constant");
    if (expr.valueClass == ValueClass::Blob) failAt(expr.position, "a binary value cannot be ordered");
}

// A statement is aggregated when it has GROUP BY or uses COUNT(*) in the select list or in ORDER
// BY. SELECT AD_CNPJ, COUNT(*) FROM QZT_SAD without GROUP BY therefore fails, because AD_CNPJ is
// not grouped.
void SelectBinder::checkGrouping(const SelectStatement& statement) const {
    bool aggregated = !statement.groupBy.empty();
    for (const SelectItem& item : statement.items) aggregated = aggregated || containsCount(*item.expr);
    for (const OrderItem& item : statement.orderBy) aggregated = aggregated || containsCount(*item.expr);
    if (!aggregated) return;
    for (const SelectItem& item : statement.items)
        if (!isGrouped(*item.expr, statement.groupBy))
            failAt(item.expr->position, "the select list may name only columns of GROUP BY besides COUNT(*)");
    for (const OrderItem& item : statement.orderBy)
        if (!isGrouped(*item.expr, statement.groupBy))
            failAt(item.expr->position, "ORDER BY may name only columns of GROUP BY besides COUNT(*)");
}

// The whole expression is matched against the keys first, and only then does the check descend. So
// LEFT(AD_DATA, 7) passes under GROUP BY AD_DATA, and also under GROUP BY LEFT(AD_DATA, 7) itself.
bool SelectBinder::isGrouped(const Expr& expr, const std::vector<ExprPtr>& groupBy) const {
    for (const ExprPtr& group : groupBy)
        if (sameExpression(expr, *group)) return true;
    switch (expr.type) {
    case Expr::Type::Column: return false;
    case Expr::Type::Left:
    case Expr::Type::Right:
    case Expr::Type::CastInt: return isGrouped(*expr.argument, groupBy);
    default: return true;  // constants, COUNT(*) and result columns checked on their own
    }
}

wire::Column SelectBinder::resultColumn(const SelectItem& item, std::size_t index) const {
    const Expr& expr = *item.expr;
    wire::Column column;
    switch (expr.type) {
    // A plain column keeps its schema entry: name, kind, width and flags, including FixedWidth.
    case Expr::Type::Column: column = *expr.column; break;
    case Expr::Type::Left:
    case Expr::Type::Right:
        // The width is the character count requested: LEFT(AD_NUMERO, 8) gives a read-only text of
        // width 8.
        column = {{}, wire::ColumnKind::Text, static_cast<std::uint32_t>(expr.number), wire::ReadOnly};
        break;
    case Expr::Type::TextLiteral:
        column = {{}, wire::ColumnKind::Text, codePointCount(expr.text), wire::ReadOnly};
        break;
    case Expr::Type::Integer: {
        // Only the upper bound is compared: 2147483647 stays Int32, and 2147483648 becomes Int64.
        const bool fits = expr.number <= std::numeric_limits<std::int32_t>::max();
        column = {{}, fits ? wire::ColumnKind::Int32 : wire::ColumnKind::Int64, 0, wire::ReadOnly};
        break;
    }
    // COUNT(*), CAST and ORDER BY references land here as read-only Int32.
    default: column = {{}, wire::ColumnKind::Int32, 0, wire::ReadOnly}; break;
    }
    // The name is the alias if there is one, otherwise the column's own name, otherwise COLUMN
    // plus the 1-based position after star expansion: COUNT(*) as the third item is named COLUMN3.
    if (item.alias) column.name = *item.alias;
    else if (expr.type != Expr::Type::Column) column.name = "COLUMN" + std::to_string(index + 1);
    return column;
}

}  // namespace sql
