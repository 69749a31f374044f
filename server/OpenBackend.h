// The database the server reads: SQLite for a file path, PostgreSQL for a
// libpq connection URI (postgresql://... or postgres://...).
#pragma once

#include "QueryBackend.h"

#include <cstddef>
#include <memory>
#include <string>

namespace server {

// Opens the backend with at most `maxConnections` database connections, one
// per query worker. Throws DatabaseError with a message for the operator.
std::unique_ptr<QueryBackend> openBackend(const std::string& pathOrUri, std::size_t maxConnections);

}  // namespace server
