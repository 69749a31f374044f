// Feeds arbitrary text to the SQL translator. Whatever translates must be one
// SQLite statement that prepares on the cloud schema and yields exactly the
// result columns the translation announces.
#include "SqlTranslator.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

sqlite3* cloudDatabase() {
    static sqlite3* db = [] {
        sqlite3* opened = nullptr;
        if (sqlite3_open(":memory:", &opened) != SQLITE_OK) std::abort();
        for (const std::string& ddl : sql::Schema::cloud().sqliteDdl())
            if (sqlite3_exec(opened, ddl.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
        return opened;
    }();
    return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sql::Translation translation;
    try {
        translation = sql::translateSelect(text, sql::Schema::cloud());
    } catch (const sql::SqlError&) {
        return 0;
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(cloudDatabase(), translation.sqlite.c_str(), int(translation.sqlite.size()),
                                      &statement, &tail);
    if (rc != SQLITE_OK || !statement || *tail != '\0') std::abort();
    if (sqlite3_column_count(statement) != int(translation.columns.size())) std::abort();
    if (!sqlite3_stmt_readonly(statement)) std::abort();
    sqlite3_step(statement);
    sqlite3_finalize(statement);
    return 0;
}
