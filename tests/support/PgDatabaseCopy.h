// Copies a SQLite cloud database into a PostgreSQL schema, so that the tests
// that build their data in SQLite run unchanged against PostgreSQL.
#pragma once

#include <string>

namespace testsupport {

// Creates the cloud tables at `postgresUri` (its search path's first schema)
// and copies every row of the SQLite file at `sqlitePath` in stored order,
// LANC included. A text that is not UTF-8 goes in as Windows-1252 converted,
// as an emitting system that declares that encoding would write it.
void copySqliteToPostgres(const std::string& sqlitePath, const std::string& postgresUri);

}  // namespace testsupport
