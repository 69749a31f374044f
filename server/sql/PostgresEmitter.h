// Writes a bound SELECT as PostgreSQL SQL with the meaning the dialect gives
// it, for tables made by Schema::postgresDdl(): the same rows, values and
// order as the SQLite translation of the same statement.
#pragma once

#include "DataSet.h"
#include "Schema.h"
#include "SqlAst.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sql {

class PostgresEmitter {
public:
    explicit PostgresEmitter(const Schema& schema) : schema_(schema) {}

    // `columns` are the result columns the binder worked out, in order.
    std::string emit(const SelectStatement& statement, const std::vector<wire::Column>& columns);

private:
    // Where an expression is evaluated: on the table's rows (WHERE, GROUP BY)
    // or, in a grouped statement, on the groups (select list, ORDER BY).
    enum class Place { Rows, Groups };

    std::string selectItem(const SelectItem& item, const std::string& name) const;
    std::string expression(const Expr& expr, Place place) const;
    std::string blankPadded(const Expr& expr, Place place) const;
    std::string castToInteger(const Expr& argument, Place place) const;
    std::string comparable(const Expr& expr, Place place) const;
    std::string condition(const Condition& condition) const;
    std::string terms(const Condition& condition, std::size_t first, std::size_t count) const;
    std::string orderBy() const;
    std::string orderKey(const Expr& expr, bool descending) const;
    bool isTrimmedGroupKey(const Expr& expr) const;

    const Schema& schema_;
    const SelectStatement* statement_ = nullptr;
    std::string table_;
    std::string rowOrder_;  // the column that keeps the order rows were stored in
    bool aggregated_ = false;
};

}  // namespace sql
