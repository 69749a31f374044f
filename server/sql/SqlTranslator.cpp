#include "SqlTranslator.h"

#include "SelectBinder.h"
#include "SqlLexer.h"
#include "SqlParser.h"
#include "SqliteEmitter.h"

namespace sql {

Translation translateSelect(std::string_view statement, const Schema& schema) {
    if (statement.size() > kMaxStatementBytes)
        throw SqlError("SQL error: statement longer than " + std::to_string(kMaxStatementBytes) + " bytes");
    SelectStatement select = SqlParser(SqlLexer(statement).tokenize()).parse();
    Translation translation;
    translation.columns = SelectBinder(schema).bind(select);
    translation.sqlite = SqliteEmitter().emit(select, translation.columns);
    return translation;
}

}  // namespace sql
