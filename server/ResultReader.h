// Reads the rows of a running SQLite query, typing every value by the column
// definitions that the SQL translation gave for it.
#pragma once

#include "DataSet.h"
#include "SqliteStatement.h"

#include <vector>

namespace server {

// Throws DatabaseError when the statement yields another number of columns than defined.
void checkColumnCount(SqliteStatement& statement, const std::vector<wire::Column>& columns);

// Reads the current row into `row` (reusing its storage). Values by column kind:
//   integer kinds: SQLite integers, integral reals and texts that are whole numbers;
//   floating kinds: SQLite numbers and texts that are numbers;
//   Text: text as stored (trailing blanks removed for fixed-width columns),
//         numbers in SQLite's text form, blobs as their bytes; a text that is
//         not well-formed UTF-8 was written in Windows-1252 and is converted;
//   Blob: the bytes of blobs and texts, numbers in SQLite's text form;
//   SQL NULL is null for every kind.
// Throws DatabaseError for a value that does not fit its column kind.
void readRow(SqliteStatement& statement, const std::vector<wire::Column>& columns, wire::Row& row);

}  // namespace server
