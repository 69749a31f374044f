/*
 * Writes the demo data into a fresh SQLite file, or passes a PostgreSQL connection URI on to the
 * PostgreSQL writer. The SQLite path builds the cloud schema, then fills M00, QZT_SADu, QZT_SADp
 * and QZT_SAD from one DemoGenerator inside a single transaction, counting rows into the summary.
 * Everything goes to `path` + ".partial" first. Only after COMMIT is that file hard-linked to
 * `path`. Any exception removes the partial file and is rethrown.
 */
#include "DemoDatabaseWriter.h"

#include "PgConnection.h"
#include "PostgresDemoWriter.h"
#include "SqliteConnection.h"
#include "sql/Schema.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace server::demo {

namespace {

// Fixed-width texts are stored without the blanks that would pad them.
std::string_view unpadded(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Only companies with inRegister become M00 rows. The extra company is left out of the register,
// but writeDocuments still writes its documents. The prepared statement is reset after each step
// so it can be bound again.
void writeRegister(SqliteConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    SqliteStatement insert = db.prepare("INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES (?, ?)");
    for (const DemoCompany& company : generator.companies()) {
        if (!company.inRegister) continue;
        insert.bindText(1, company.issuer.tradeName);
        insert.bindText(2, unpadded(company.issuer.cnpj));
        insert.step();
        insert.reset();
        ++summary.companies;
    }
}

// Only user rows are counted in the summary; parameter rows are written but not counted.
void writeUsersAndParameters(SqliteConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    SqliteStatement user = db.prepare("INSERT INTO QZT_SADu (AU_EMAIL, AU_CNPJ) VALUES (?, ?)");
    for (const auto& [email, cnpj] : generator.users()) {
        user.bindText(1, email);
        user.bindText(2, unpadded(cnpj));
        user.step();
        user.reset();
        ++summary.users;
    }
    SqliteStatement parameter = db.prepare(
        "INSERT INTO QZT_SADp (AP_PARAMETRO, AP_CONTEUDO_INT, AP_CONTEUDO_STR, AP_DESCR) VALUES (?, ?, ?, ?)");
    for (const DemoParameter& row : generator.parameters()) {
        parameter.bindText(1, row.name);
        parameter.bindInt(2, row.integerValue);
        parameter.bindText(3, row.textValue);
        parameter.bindText(4, row.description);
        parameter.step();
        parameter.reset();
    }
}

// AD_BAIXADO is fixed to 'N' and AD_ID to NULL in the SQL. The nine placeholders follow the column
// list without those two.
void writeDocuments(SqliteConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    SqliteStatement insert = db.prepare(
        "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_BAIXADO, AD_ID, AD_NUMEROCFE, "
        "AD_SERIE, AD_TIPO, AD_EMISSAO) VALUES (?, ?, ?, ?, ?, 'N', NULL, ?, ?, ?, ?)");
    generator.forEachDocument([&](const DemoDocument& document) {
        insert.bindText(1, unpadded(document.cnpj));
        insert.bindText(2, unpadded(document.month));
        insert.bindDouble(3, document.value);
        insert.bindText(4, unpadded(document.id));
        // The XML is stored as a blob, not as text.
        insert.bindBlob(5, document.xml);
        insert.bindText(6, unpadded(document.number));
        insert.bindText(7, unpadded(document.series));
        insert.bindText(8, unpadded(document.type));
        insert.bindText(9, unpadded(document.issueDate));
        insert.step();
        insert.reset();
        ++summary.documents;
    });
}

}  // namespace

DemoDatabaseSummary writeDemoDatabase(const std::string& path, const DemoOptions& options) {
    // A URI is handed over before the generator is built here, so option checks for PostgreSQL
    // happen inside writePostgresDemoDatabase.
    if (PgConnection::isUri(path)) return writePostgresDemoDatabase(path, options);
    namespace fs = std::filesystem;
    // The generator is built before anything touches the filesystem, so out-of-range options throw
    // std::invalid_argument first.
    const DemoGenerator generator(options);
    if (fs::exists(path)) throw std::runtime_error("the file " + path + " already exists; the demo database is written only to a new file");
    const std::string partial = path + ".partial";
    // Clears a partial file left by an earlier run that was interrupted.
    fs::remove(partial);
    DemoDatabaseSummary summary;
    try {
        {
            // The inner block ends the connection's lifetime before the file is linked to its
            // final name.
            SqliteConnection db(partial, SqliteConnection::Mode::ReadWriteCreate);
            // Large pages keep a document's XML in its row instead of a mostly empty overflow page.
            db.execute("PRAGMA page_size = 65536; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
            for (const std::string& statement : sql::Schema::cloud().sqliteDdl()) db.execute(statement);
            // With the journal and synchronous writes off, a crash leaves a broken file. That is
            // acceptable only because the file still has its temporary name.
            db.execute("BEGIN");
            writeRegister(db, generator, summary);
            writeUsersAndParameters(db, generator, summary);
            writeDocuments(db, generator, summary);
            db.execute("COMMIT");
        }
        // A hard link fails when the path appeared meanwhile, so nothing is ever replaced.
        if (::link(partial.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
        // After the link, both names refer to the same file; removing the temporary name leaves
        // only `path`.
        fs::remove(partial);
    } catch (...) {
        // The error_code overload keeps a failed cleanup from replacing the exception being
        // rethrown.
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
    return summary;
}

}  // namespace server::demo
