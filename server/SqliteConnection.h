// One SQLite connection, closed on destruction.
#pragma once

#include "SqliteStatement.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace server {

class SqliteConnection {
public:
    enum class Mode {
        ReadOnly,         // queries only; the file must exist
        ReadWriteCreate,  // creates the file when missing
    };

    // Opens without SQLite's own mutexes: a connection is used by one thread at a time.
    SqliteConnection(const std::string& path, Mode mode);  // throws DatabaseError
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs statements that return no rows (DDL, transactions, pragmas).
    void execute(const std::string& sql);
    SqliteStatement prepare(std::string_view sql) { return SqliteStatement(db_, sql); }

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace server
