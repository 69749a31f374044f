// Writes the demo data into a PostgreSQL database with the cloud schema.
#pragma once

#include "DemoDatabaseWriter.h"

#include <string>

namespace server::demo {

// Creates the cloud tables in the database `uri` names (in the first schema
// of its search path) and fills them with the generated data: the same rows,
// in the same order, as writeDemoDatabase writes to SQLite. Everything happens
// in one transaction, so a failure leaves nothing behind. Refuses, changing
// nothing, when any of the tables exists already. Throws DatabaseError.
DemoDatabaseSummary writePostgresDemoDatabase(const std::string& uri, const DemoOptions& options);

}  // namespace server::demo
