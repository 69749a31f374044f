/*
 * Wraps one libpq connection. The constructor connects with fixed defaults and prepares the
 * session. The execute, prepare, executePrepared and column methods run statements synchronously,
 * and the parameterized calls share run, which builds libpq's parallel value, length and format
 * arrays. Every failure goes through fail, which turns the result's SQLSTATE and message, or the
 * connection's message, into QueryTimeout or DatabaseError. Results are held in ResultPtr, so
 * PQclear still runs when fail throws.
 */
#include "PgConnection.h"

#include "DatabaseError.h"

#include <libpq-fe.h>

#include <cstring>
#include <memory>

namespace server {

namespace {

// SQLSTATE of a statement cancelled, here by statement_timeout.
constexpr const char* kQueryCanceled = "57014";

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Trailing newlines and spaces are removed from libpq's messages, and a null message becomes empty
// text.
std::string trimmed(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

PgConnection::PgConnection(const std::string& uri) {
    // Later entries win: the URI may set its own connect_timeout and
    // application_name; the session always talks UTF-8.
    const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"10", "qzt-cloud-server", uri.c_str(), "UTF8", nullptr};
    // With expand_dbname set, libpq expands the dbname value as a URI or key=value string, and the
    // settings it contains take its place in the list.
    conn_ = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
    // PQconnectdbParams returns null only when it cannot allocate. A failed connection still
    // returns a handle, which is freed below.
    if (!conn_) throw DatabaseError("cannot connect to PostgreSQL: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the handle that owns it.
        const std::string reason = trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        throw DatabaseError("cannot connect to PostgreSQL: " + reason);
    }
    // Notices (e.g. of a DROP ... CASCADE) are not errors; libpq would print them.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // Literals of the translation are escape strings; this keeps plain ones standard too.
    execute("SET standard_conforming_strings = on");
}

PgConnection::~PgConnection() {
    if (conn_) PQfinish(conn_);
}

void PgConnection::execute(const std::string& sql) {
    ResultPtr result(PQexec(conn_, sql.c_str()), &PQclear);
    // A null result counts as a fatal error, and fail then falls back to the connection's message.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result.get(), sql);
}

void PgConnection::execute(const std::string& sql, const std::vector<std::optional<std::string_view>>& parameters,
                           const std::vector<bool>& binary) {
    run(nullptr, sql, parameters, binary);
}

void PgConnection::prepare(const std::string& name, const std::string& sql) {
    ResultPtr result(PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr), &PQclear);
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) fail(result.get(), sql);
}

void PgConnection::executePrepared(const std::string& name,
                                   const std::vector<std::optional<std::string_view>>& parameters,
                                   const std::vector<bool>& binary) {
    run(&name, name, parameters, binary);
}

void PgConnection::run(const std::string* name, const std::string& sql,
                       const std::vector<std::optional<std::string_view>>& parameters, const std::vector<bool>& binary) {
    // Reserving the full count means emplace_back never reallocates, so the c_str pointers already
    // pushed into values stay valid.
    std::vector<std::string> copies;  // libpq wants NUL-terminated text parameters
    copies.reserve(parameters.size());
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // A `binary` vector shorter than `parameters` leaves the remaining parameters as text; the
        // default empty vector sends every parameter as text.
        const bool isBinary = i < binary.size() && binary[i];
        if (!parameters[i]) {
            values.push_back(nullptr);
        } else if (isBinary) {
            // Binary values travel with their length and need no terminator, so they point into
            // the caller's bytes. Those bytes must live until libpq returns.
            values.push_back(parameters[i]->data());
        } else {
            copies.emplace_back(*parameters[i]);
            values.push_back(copies.back().c_str());
        }
        lengths.push_back(parameters[i] ? static_cast<int>(parameters[i]->size()) : 0);
        formats.push_back(isBinary ? 1 : 0);
    }
    const int count = static_cast<int>(values.size());
    // Passing null types lets the server infer each parameter's type. The final 0 asks for results
    // in text format.
    ResultPtr result(name ? PQexecPrepared(conn_, name->c_str(), count, values.data(), lengths.data(), formats.data(), 0)
                          : PQexecParams(conn_, sql.c_str(), count, nullptr, values.data(), lengths.data(),
                                         formats.data(), 0),
                     &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(result.get(), sql);
}

std::vector<std::string> PgConnection::column(const std::string& sql) {
    ResultPtr result(PQexec(conn_, sql.c_str()), &PQclear);
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) fail(result.get(), sql);
    std::vector<std::string> values;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        values.emplace_back(PQgetvalue(result.get(), row, 0), static_cast<std::size_t>(PQgetlength(result.get(), row, 0)));
    return values;
}

bool PgConnection::isUri(std::string_view text) {
    // rfind from position 0 only matches at the start, so this is a prefix test.
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

bool PgConnection::broken() const { return PQstatus(conn_) != CONNECTION_OK; }

void PgConnection::fail(PGresult* result, const std::string& what) const {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string message = trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    // The SQLSTATE is checked first, so a cancelled statement becomes QueryTimeout and not a
    // generic error.
    if (state && std::strcmp(state, kQueryCanceled) == 0)
        throw QueryTimeout("the query ran past its time limit and was stopped");
    if (broken()) throw DatabaseError("the connection to PostgreSQL was lost: " + message);
    // Only the first 200 bytes of the statement go into the message, which keeps a long SQL text
    // out of the error.
    throw DatabaseError("PostgreSQL refused " + what.substr(0, 200) + ": " + message);
}

}  // namespace server
