// The database behind SelectCloud: takes a statement of the server's SQL
// dialect (docs/sql-dialect.md), translates it for its engine, runs it and
// hands the rows to a sink as the engine steps them.
#pragma once

#include "QueryLimits.h"
#include "RowSink.h"

#include <string_view>

namespace server {

class QueryBackend {
public:
    virtual ~QueryBackend() = default;

    // Runs one SELECT. Calls sink.start() exactly once before the first row,
    // also for an empty result, unless it throws before. Throws sql::SqlError
    // for a statement outside the dialect, QueryTimeout when no row came
    // within the time limit, DatabaseError for other database failures, and
    // lets whatever the sink throws pass through (the query stops).
    virtual void run(std::string_view statement, RowSink& sink, const QueryLimits& limits) = 0;
};

}  // namespace server
