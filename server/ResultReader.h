// Reads the rows of a running query into a data set, typing every value by the
// column definitions that the SQL translation gave for it.
#pragma once

#include "DataSet.h"
#include "SqliteStatement.h"

#include <cstddef>
#include <vector>

namespace server {

// Steps the statement to its end. Values by column kind:
//   integer kinds: SQLite integers, integral reals and texts that are whole numbers;
//   floating kinds: SQLite numbers and texts that are numbers;
//   Text: text as stored (trailing blanks removed for fixed-width columns),
//         numbers in SQLite's text form, blobs as their bytes;
//   Blob: the bytes of blobs and texts, numbers in SQLite's text form;
//   SQL NULL is null for every kind.
// Throws DatabaseError for a value that does not fit its column kind or when the
// statement yields another number of columns than defined, and ReplyTooLarge
// as soon as the values add up to more than `maxBytes`.
wire::DataSet readResult(SqliteStatement& statement, const std::vector<wire::Column>& columns, std::size_t maxBytes);

}  // namespace server
