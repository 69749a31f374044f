// Where a running query delivers its result, row by row, as the database
// produces the rows.
#pragma once

#include "DataSet.h"

#include <vector>

namespace server {

class RowSink {
public:
    virtual ~RowSink() = default;

    // Called once, when the first row has been read or the statement ended
    // without rows: from here on the result is known to start well.
    virtual void start(const std::vector<wire::Column>& columns) = 0;
    // One row typed by the columns given to start(). May block while the
    // reader is slow; may throw to stop the query.
    virtual void row(const wire::Row& row) = 0;
};

}  // namespace server
