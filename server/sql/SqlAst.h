// Syntax tree of one SELECT statement of the client's SQL dialect. The parser
// builds it with names as written; the binder fills in what they refer to.
#pragma once

#include "DataSet.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sql {

// What a value expression yields, as far as comparisons are concerned.
enum class ValueClass { Text, Number, Blob };

struct Expr {
    enum class Type {
        Column,       // `name`
        TextLiteral,  // `text`
        Integer,      // `number`
        CountAll,     // COUNT(*)
        Left,         // LEFT(argument, number)
        Right,        // RIGHT(argument, number)
        CastInt,      // CAST(argument AS INT)
        OutputRef,    // ORDER BY naming a result column alias; `outputIndex`
    };

    Type type = Type::Column;
    std::size_t position = 0;  // 1-based byte position of its first token
    std::string text;          // column name as written, or the literal's value
    std::int64_t number = 0;   // integer literal, or the length of LEFT/RIGHT
    std::unique_ptr<Expr> argument;

    // Filled by the binder.
    const wire::Column* column = nullptr;  // for Column
    ValueClass valueClass = ValueClass::Text;
    std::size_t outputIndex = 0;  // for OutputRef: 0-based result column
};

using ExprPtr = std::unique_ptr<Expr>;

struct Condition {
    enum class Type { And, Or, Equals, IsNull, In, Like };

    Type type = Type::Equals;
    std::size_t position = 0;
    std::vector<std::unique_ptr<Condition>> terms;  // And, Or: two or more
    ExprPtr left;                                   // Equals, IsNull, In, Like
    ExprPtr right;                                  // Equals
    std::vector<ExprPtr> values;                    // In: literals only
    std::string pattern;                            // Like: the pattern text
};

using ConditionPtr = std::unique_ptr<Condition>;

struct SelectItem {
    bool star = false;  // "*": every column of the table in schema order
    ExprPtr expr;
    std::optional<std::string> alias;
    std::size_t position = 0;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct SelectStatement {
    std::optional<std::int64_t> top;
    std::vector<SelectItem> items;
    std::string table;
    std::size_t tablePosition = 0;
    ConditionPtr where;
    std::vector<ExprPtr> groupBy;
    std::vector<OrderItem> orderBy;
};

// True when both expressions, already bound, compute the same value the same
// way (same columns, literals, functions and lengths).
bool sameExpression(const Expr& a, const Expr& b);

}  // namespace sql
