// Writes a bound SELECT as SQLite SQL with the meaning the dialect gives it.
#pragma once

#include "DataSet.h"
#include "SqlAst.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sql {

class SqliteEmitter {
public:
    // `columns` are the result columns the binder worked out, in order.
    std::string emit(const SelectStatement& statement, const std::vector<wire::Column>& columns);

private:
    std::string selectItem(const SelectItem& item, const std::string& name) const;
    std::string expression(const Expr& expr) const;
    std::string blankPadded(const Expr& expr) const;
    std::string condition(const Condition& condition) const;
    std::string terms(const Condition& condition, std::size_t first, std::size_t count) const;
    std::string orderItem(const OrderItem& item) const;

    std::string table_;
};

}  // namespace sql
