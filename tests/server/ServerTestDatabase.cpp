/*
 * Provides the scratch directory and SQLite files the server tests run against. TemporaryFolder
 * makes a unique directory under TMPDIR, or /tmp, and removes it with its contents when destroyed.
 * createSmallCloudDatabase creates the cloud schema and a few known rows, while addFillerDocuments
 * appends bulk rows to an existing file. Each function opens and closes its own connection.
 */
#include "ServerTestDatabase.h"

#include "sql/Schema.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace servertest {

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp rewrites the trailing XXXXXX in place, so pattern must be a writable buffer ending
    // in those six characters. An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qzt-server-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code overload is used so that a failed removal is ignored instead of throwing from
    // a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void createSmallCloudDatabase(const std::string& path) {
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadWriteCreate);
    for (const std::string& statement : sql::Schema::cloud().sqliteDdl()) db.execute(statement);
    db.execute("INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('Padaria Pão Quente', '11222333000181'), "
               "('Bar do Zé', '11222333000262')");
    // The statement is prepared once and rebound for each row. reset after step lets the next row
    // run it again.
    auto insert = db.prepare(
        "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_BAIXADO, AD_ID, AD_NUMEROCFE, "
        "AD_SERIE, AD_TIPO, AD_EMISSAO) VALUES ('11222333000181', '2503', ?, ?, ?, 'N', NULL, ?, '001', '0', ?)");
    struct Row {
        double value;
        std::string id, xml, number, date;
    };
    const Row rows[] = {
        {12.5, "CFe35250311222333000181590001234560001201234560", "<CFe>120</CFe>", "000120", "20250310"},
        {7.25, "CFe35250311222333000181590001234560001181234560", std::string("<CFe>\r\n118\0</CFe>", 17), "000118",
         "20250308"},
        {1.0, "CFe35250311222333000181590001234560001191234560", "<CFe>119</CFe>", "000119", "20250309"},
    };
    for (const Row& row : rows) {
        insert.bindDouble(1, row.value);
        insert.bindText(2, row.id);
        // The XML is bound as a blob rather than text, since it holds a NUL byte and CR LF.
        insert.bindBlob(3, row.xml);
        insert.bindText(4, row.number);
        insert.bindText(5, row.date);
        insert.step();
        insert.reset();
    }
}

void addFillerDocuments(const std::string& path, int count) {
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadWriteCreate);
    // The recursive CTE counts i from 1 to count and inserts one row per i. AD_VALOR is i and
    // AD_NUMERO is 'F' || i, so 5000 gives rows F1 to F5000.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
               ") INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_NUMEROCFE, AD_SERIE, AD_TIPO, "
               "AD_EMISSAO) SELECT '99888777000166', '2502', i, 'F' || i, '<x/>', i, '1', '1', '20250201' FROM n");
}

}  // namespace servertest
