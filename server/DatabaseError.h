// Failures of the database layer. The HTTP front maps each kind to a status.
#pragma once

#include <stdexcept>
#include <string>

namespace server {

// The database could not be opened, or the engine refused or failed a statement.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A query produced no row for longer than its time limit and was stopped.
class QueryTimeout : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

}  // namespace server
