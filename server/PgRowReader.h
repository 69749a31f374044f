// Streams the rows of one PostgreSQL query, typing every value by the column
// definitions that the SQL translation gave for it, as readRow
// (ResultReader.h) does for SQLite. Rows arrive one at a time (libpq's single-row mode), so memory stays
// bounded by one row however large the result.
#pragma once

#include "DataSet.h"
#include "PgConnection.h"

#include <cstddef>
#include <string>
#include <vector>

struct pg_result;

namespace server {

class PgRowReader {
public:
    // Sends `sql` on `connection`, asking for binary values. Throws DatabaseError.
    PgRowReader(PgConnection& connection, const std::string& sql, const std::vector<wire::Column>& columns);
    // A query not read to its end is cancelled and its results dropped, so the
    // connection can run the next one.
    ~PgRowReader();
    PgRowReader(const PgRowReader&) = delete;
    PgRowReader& operator=(const PgRowReader&) = delete;

    // Reads the next row into `row`; false after the last. Values by column kind:
    //   integer kinds: integers, whole floating values, texts that are whole numbers;
    //   floating kinds: numbers and texts that are numbers;
    //   Text: texts (trailing blanks removed for fixed-width columns), bytea as
    //         its bytes, numbers in SQLite's text form; PostgreSQL texts are
    //         always UTF-8 (a Windows-1252 writer's texts were converted on
    //         the way in), so no conversion is needed here;
    //   Blob: the bytes of bytea and texts, numbers in SQLite's text form;
    //   SQL NULL is null for every kind.
    // Throws DatabaseError for a value that does not fit its column kind, a
    // result with another number of columns than defined, or a failed query
    // (QueryTimeout when statement_timeout stopped it).
    bool next(wire::Row& row);

    // Reads every row into a data set (tools and tests; the server streams).
    static wire::DataSet readAll(PgConnection& connection, const std::string& sql,
                                 const std::vector<wire::Column>& columns);

private:
    void checkShape(pg_result* result) const;
    void finish();

    PgConnection& connection_;
    const std::vector<wire::Column>& columns_;
    bool done_ = false;
};

}  // namespace server
