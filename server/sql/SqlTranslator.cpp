/*
 * Runs one statement through a length check, lexing, parsing, binding against the schema, and then
 * SQL emission for the chosen engine.
 */
#include "SqlTranslator.h"

#include "SelectBinder.h"
#include "SqlLexer.h"
#include "PostgresEmitter.h"
#include "SqlParser.h"
#include "SqliteEmitter.h"

namespace sql {

Translation translateSelect(std::string_view statement, const Schema& schema, SqlEngine engine) {
    if (statement.size() > kMaxStatementBytes)
        throw SqlError("SQL error: statement longer than " + std::to_string(kMaxStatementBytes) + " bytes");
    SelectStatement select = SqlParser(SqlLexer(statement).tokenize()).parse();
    Translation translation;
    // Binding rewrites select in place before emission, so the emitters see resolved columns and
    // the result columns.
    translation.columns = SelectBinder(schema).bind(select);
    if (engine == SqlEngine::Postgres)
        translation.postgres = PostgresEmitter(schema).emit(select, translation.columns);
    else
        translation.sqlite = SqliteEmitter().emit(select, translation.columns);
    return translation;
}

}  // namespace sql
