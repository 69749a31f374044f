/*
 * Owns one sqlite3 handle. The constructor opens it with SQLite's mutexes off, read-only or
 * read-write-create by mode, and throws DatabaseError on failure after closing whatever handle
 * SQLite returned.
 */
#include "SqliteConnection.h"

#include "DatabaseError.h"

#include <sqlite3.h>

namespace server {

SqliteConnection::SqliteConnection(const std::string& path, Mode mode) {
    const int flags = SQLITE_OPEN_NOMUTEX | (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                                                                     : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the message and must be closed;
        // without one, the result code's text is used. sqlite3_close accepts null.
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open the database " + path + ": " + message);
    }
}

SqliteConnection::~SqliteConnection() { sqlite3_close(db_); }

void SqliteConnection::execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw DatabaseError("database error: " + message);
    }
}

}  // namespace server
