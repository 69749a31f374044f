// Resolves the names of a parsed SELECT against the schema, checks that every
// operation fits the values it works on, and works out the result columns.
#pragma once

#include "DataSet.h"
#include "Schema.h"
#include "SqlAst.h"

#include <cstddef>
#include <vector>

namespace sql {

class SelectBinder {
public:
    // Most result columns a statement may yield (SQLite's own limit).
    static constexpr std::size_t kMaxResultColumns = 2000;

    explicit SelectBinder(const Schema& schema) : schema_(schema) {}

    // Binds `statement` in place: the table and columns get their schema
    // names, "*" becomes the table's columns, ORDER BY names of result
    // aliases become references to those columns. Returns the result columns.
    // Throws SqlError for unknown names and operations outside the dialect.
    std::vector<wire::Column> bind(SelectStatement& statement);

private:
    void expandStars(SelectStatement& statement);
    void bindExpression(Expr& expr, bool aggregateAllowed);
    void bindCondition(Condition& condition);
    void bindOrderItem(Expr& expr, const SelectStatement& statement);
    wire::Column resultColumn(const SelectItem& item, std::size_t index) const;
    void checkGrouping(const SelectStatement& statement) const;
    bool isGrouped(const Expr& expr, const std::vector<ExprPtr>& groupBy) const;

    const Schema& schema_;
    const TableDef* table_ = nullptr;
};

}  // namespace sql
