// One prepared SQLite statement, finalized on destruction.
#pragma once

#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);  // throws DatabaseError
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1. Texts and blobs are copied by SQLite.
    void bindText(int index, std::string_view text);
    void bindBlob(int index, std::string_view bytes);
    void bindInt(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindNull(int index);

    // Runs to the next row: true for a row, false when done. Throws DatabaseError
    // (QueryTimeout when the connection's progress handler stopped it).
    bool step();
    void reset();

    sqlite3_stmt* handle() const { return statement_; }

private:
    void check(int resultCode) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace server
