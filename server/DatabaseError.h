// Failures of the database layer. The HTTP front maps each kind to a status.
#pragma once

#include <stdexcept>
#include <string>

namespace server {

// The database could not be opened, or SQLite refused or failed a statement.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A query ran past its time limit and was stopped.
class QueryTimeout : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A query's result grew past the reply limit; it was stopped and dropped.
class ReplyTooLarge : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

}  // namespace server
