// Starts the real qzt-cloud-server for end-to-end tests and stops it again.
//
//   testsupport::ServerProcess server;                 // demo database, default options
//   auto reply = testsupport::httpGet(server.port(), testsupport::selectCloudTarget("SELECT * FROM M00"));
//
// The binary is the one of this build, or the one the environment variable
// QZT_SERVER_BIN names. The server listens on 127.0.0.1 on a free port that it
// picks itself (--port 0); the port is read from its first line of output.
// When the environment variable QZT_TEST_BACKEND is "postgresql", the server
// serves a copy of that database in a PostgreSQL schema of its own
// (PgTestSchema, PgDatabaseCopy) instead of the SQLite file, which stays the
// test's own record (databasePath()); such a test program skips all its tests
// when no PostgreSQL test cluster is given. CMake registers the end-to-end
// suites a second time that way (qzt_add_postgres_run).
// The server is also killed when the thread that started it ends, so
// that a crashed test leaves no server behind: start it from a thread that
// outlives its use (the test's main thread).
#pragma once

#include "DemoGenerator.h"

#include <memory>
#include <string>
#include <vector>
#include <sys/types.h>

namespace testsupport {

// Path of the qzt-cloud-server binary the tests run.
std::string serverBinary();

class PgTestSchema;

class ServerProcess {
public:
    // True when QZT_TEST_BACKEND asks for PostgreSQL.
    static bool onPostgres();

    // Generates a demo database from `options` into a new temporary folder and
    // serves it; the folder is removed by the destructor. Pass options with a
    // fixed referenceDate when the test computes expectations from the same options.
    // `arguments` go to the server's command line after --db, --bind and --port.
    explicit ServerProcess(const server::demo::DemoOptions& options = {}, std::vector<std::string> arguments = {});

    // Serves an existing database file, which is left in place, or the
    // PostgreSQL database a connection URI names.
    struct ExistingDatabase {
        std::string path;
    };
    explicit ServerProcess(const ExistingDatabase& database, std::vector<std::string> arguments = {});

    // Stops the server (SIGTERM, then SIGKILL if it does not end) and cleans up.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string host() const { return "127.0.0.1"; }
    const std::string& databasePath() const { return databasePath_; }
    // What the server was given as --db: the SQLite path, or a PostgreSQL URI.
    const std::string& servedDatabase() const { return served_; }
    // The options the database was generated with (default options for an existing database).
    const server::demo::DemoOptions& options() const { return options_; }

    // Stops the server now with SIGTERM and returns its exit status (0 for a
    // clean stop); the destructor then does nothing more to the process.
    int stop();
    // Kills the server at once (SIGKILL), as a crash would, and reaps it; the
    // destructor then does nothing more to the process.
    void kill();

private:
    void start();
    void serveCopyOnPostgres();

    server::demo::DemoOptions options_;
    std::vector<std::string> arguments_;
    std::string folder_;  // temporary folder of a generated database; empty otherwise
    std::string databasePath_;
    std::unique_ptr<PgTestSchema> postgres_;
    std::string served_;
    pid_t pid_ = -1;
    int output_ = -1;  // read end of the server's standard output
    int port_ = 0;
};

}  // namespace testsupport
