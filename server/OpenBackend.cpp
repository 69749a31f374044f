#include "OpenBackend.h"

#include "PgConnection.h"
#include "PostgresBackend.h"
#include "SqliteBackend.h"

namespace server {

std::unique_ptr<QueryBackend> openBackend(const std::string& pathOrUri, std::size_t maxConnections) {
    if (PgConnection::isUri(pathOrUri)) return std::make_unique<PostgresBackend>(pathOrUri, maxConnections);
    return std::make_unique<SqliteBackend>(pathOrUri, maxConnections);
}

}  // namespace server
