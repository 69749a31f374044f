/*
 * Owns one prepared statement. The constructor accepts exactly one statement, the binds throw
 * DatabaseError on a bad result code, and step maps SQLite's result codes to a row flag or an
 * exception.
 */
#include "SqliteStatement.h"

#include "DatabaseError.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace server {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    // The length is passed, so the view needs no terminating NUL.
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, &tail);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(statement_);
        statement_ = nullptr;
        throw DatabaseError("the database refused the statement: " + message);
    }
    // SQLite returns OK with no statement for text holding only blanks or comments.
    if (statement_ == nullptr) throw DatabaseError("the database received an empty statement");
    if (tail != nullptr) {
        std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
        // Only blanks and semicolons may follow the statement: "SELECT 1; ;" passes, while "SELECT
        // 1; SELECT 2" fails, and so does a trailing comment.
        if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
            sqlite3_finalize(statement_);
            statement_ = nullptr;
            throw DatabaseError("the database received more than one statement");
        }
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}

void SqliteStatement::check(int resultCode) const {
    if (resultCode != SQLITE_OK) throw DatabaseError(std::string("database error: ") + sqlite3_errmsg(db_));
}

void SqliteStatement::bindText(int index, std::string_view text) {
    check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqliteStatement::bindBlob(int index, std::string_view bytes) {
    check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

void SqliteStatement::bindInt(int index, std::int64_t value) { check(sqlite3_bind_int64(statement_, index, value)); }

void SqliteStatement::bindDouble(int index, double value) { check(sqlite3_bind_double(statement_, index, value)); }

void SqliteStatement::bindNull(int index) { check(sqlite3_bind_null(statement_, index)); }

bool SqliteStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The interrupt comes from the connection's progress handler returning nonzero.
    if (rc == SQLITE_INTERRUPT) throw QueryTimeout("the query ran past its time limit and was stopped");
    throw DatabaseError(std::string("database error: ") + sqlite3_errmsg(db_));
}

void SqliteStatement::reset() {
    // The result code is ignored, and all bindings go back to NULL.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

}  // namespace server
