/*
 * Creates the cloud schema in PostgreSQL and copies the generator's rows into it inside one
 * transaction. The public function takes an advisory lock, checks that none of the schema's tables
 * exists and runs the schema's DDL. It then writes companies, users, parameters and documents in
 * that order through prepared statements, counting rows into the summary it returns. Parameters
 * travel as string views, so each converted number is kept in a local string until its statement
 * has run.
 */
#include "PostgresDemoWriter.h"

#include "DatabaseError.h"
#include "PgConnection.h"
#include "sql/Schema.h"

#include <charconv>
#include <optional>
#include <string_view>

namespace server::demo {

namespace {

using Parameters = std::vector<std::optional<std::string_view>>;

// The shortest text that reads back as exactly the same double.
std::string exactText(double value) {
    // to_chars without a precision writes the shortest form that reads back exactly: 0.1 becomes
    // 0.1, not 0.10000000000000001.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void refuseExistingTables(PgConnection& db) {
    for (const sql::TableDef& table : sql::Schema::cloud().tables()) {
        // The name is double-quoted inside the literal so that to_regclass looks it up with its
        // exact case. An absent table yields NULL, whose IS NOT NULL reads false, so only the text
        // t counts as present.
        const auto found = db.column("SELECT to_regclass('\"" + table.name + "\"') IS NOT NULL");
        if (!found.empty() && found.front() == "t")
            throw DatabaseError("the table " + table.name +
                                " exists already; the demo data is written only into a database without the cloud tables");
    }
}

void writeRegister(PgConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    db.prepare("company", "INSERT INTO \"M00\" (\"M00_FANT\", \"M00_CNPJ\") VALUES ($1, $2)");
    for (const DemoCompany& company : generator.companies()) {
        // Companies outside the register are skipped and not counted.
        if (!company.inRegister) continue;
        db.executePrepared("company", Parameters{company.issuer.tradeName, company.issuer.cnpj});
        ++summary.companies;
    }
}

void writeUsersAndParameters(PgConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    db.prepare("user", "INSERT INTO \"QZT_SADu\" (\"AU_EMAIL\", \"AU_CNPJ\") VALUES ($1, $2)");
    for (const auto& [email, cnpj] : generator.users()) {
        db.executePrepared("user", Parameters{email, cnpj});
        ++summary.users;
    }
    db.prepare("parameter", "INSERT INTO \"QZT_SADp\" (\"AP_PARAMETRO\", \"AP_CONTEUDO_INT\", \"AP_CONTEUDO_STR\", "
                            "\"AP_DESCR\") VALUES ($1, $2, $3, $4)");
    for (const DemoParameter& row : generator.parameters()) {
        // Kept in a named string so that the view in Parameters points at live text during the
        // call.
        const std::string integer = std::to_string(row.integerValue);
        db.executePrepared("parameter", Parameters{row.name, integer, row.textValue, row.description});
    }
}

void writeDocuments(PgConnection& db, const DemoGenerator& generator, DemoDatabaseSummary& summary) {
    db.prepare("document",
               "INSERT INTO \"QZT_SAD\" (\"AD_CNPJ\", \"AD_DATA\", \"AD_VALOR\", \"AD_NUMERO\", \"AD_XML\", "
               "\"AD_BAIXADO\", \"AD_ID\", \"AD_NUMEROCFE\", \"AD_SERIE\", \"AD_TIPO\", \"AD_EMISSAO\") "
               "VALUES ($1, $2, $3, $4, $5, 'N', NULL, $6, $7, $8, $9)");
    // Only the fifth parameter, $5 for AD_XML, is flagged binary; AD_BAIXADO and AD_ID are fixed
    // in the statement text.
    const std::vector<bool> binary = {false, false, false, false, true};  // the XML goes as bytes
    generator.forEachDocument([&](const DemoDocument& document) {
        // Kept in a local for the same lifetime reason; the exact text stores the same double the
        // generator produced.
        const std::string value = exactText(document.value);
        db.executePrepared("document",
                           Parameters{document.cnpj, document.month, value, document.id, document.xml, document.number,
                                      document.series, document.type, document.issueDate},
                           binary);
        ++summary.documents;
    });
}

}  // namespace

DemoDatabaseSummary writePostgresDemoDatabase(const std::string& uri, const DemoOptions& options) {
    const DemoGenerator generator(options);
    PgConnection db(uri);
    DemoDatabaseSummary summary;
    db.execute("BEGIN");
    // Two writers at once: the second waits here and then finds the tables.
    db.execute("SELECT pg_advisory_xact_lock(7243001)");
    refuseExistingTables(db);
    // PostgreSQL DDL is transactional, so a failure in any later write also removes the tables.
    for (const std::string& statement : sql::Schema::cloud().postgresDdl()) db.execute(statement);
    writeRegister(db, generator, summary);
    writeUsersAndParameters(db, generator, summary);
    writeDocuments(db, generator, summary);
    // VACUUM cannot run inside a transaction block, so it follows the COMMIT.
    db.execute("COMMIT");
    // Statistics, so the planner knows the index is selective from the first
    // query on, and the visibility map, so counts read the index alone.
    db.execute("VACUUM (ANALYZE) \"QZT_SAD\", \"QZT_SADu\", \"QZT_SADp\", \"M00\"");
    return summary;
}

}  // namespace server::demo
