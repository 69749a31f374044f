// One PostgreSQL connection through libpq, closed on destruction. Used by one
// thread at a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

class PgConnection {
public:
    // `uri` is a libpq connection URI (postgresql://user@host:port/dbname) or
    // key=value string. The session always talks UTF-8. Throws DatabaseError
    // with libpq's reason when the database cannot be reached.
    explicit PgConnection(const std::string& uri);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs statements that return no rows (DDL, SET, transactions).
    void execute(const std::string& sql);
    // Runs one statement with parameters; nullopt is NULL. Parameters marked
    // binary are sent as raw bytes (bytea), the others as text.
    void execute(const std::string& sql, const std::vector<std::optional<std::string_view>>& parameters,
                 const std::vector<bool>& binary = {});
    // Prepares `sql` under `name` for executePrepared.
    void prepare(const std::string& name, const std::string& sql);
    void executePrepared(const std::string& name, const std::vector<std::optional<std::string_view>>& parameters,
                         const std::vector<bool>& binary = {});
    // The first column of the rows of a statement, as text (NULL as empty).
    std::vector<std::string> column(const std::string& sql);

    // True for a text that names a PostgreSQL database (postgresql://... or
    // postgres://...) rather than a file.
    static bool isUri(std::string_view text);

    // True when the connection to the server is lost; it cannot be used again.
    bool broken() const;
    pg_conn* handle() const { return conn_; }

    // DatabaseError from a failed result: its SQLSTATE and message, or the
    // connection's message when there is no result. QueryTimeout for a
    // statement cancelled by statement_timeout.
    [[noreturn]] void fail(pg_result* result, const std::string& what) const;

private:
    void run(const std::string* name, const std::string& sql,
             const std::vector<std::optional<std::string_view>>& parameters, const std::vector<bool>& binary);

    pg_conn* conn_ = nullptr;
};

}  // namespace server
