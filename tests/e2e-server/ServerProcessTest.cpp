// The server as a program: start-up line, refusals at start, the demo
// database option, and a clean stop on SIGTERM.
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace testsupport;

namespace {

// Holds what one run of the server binary reported: its exit code and all of its console output.
struct RunResult {
    int exitCode;
    std::string output;  // standard output and standard error
};

// Runs the binary through the shell with "2>&1", so refusal messages written to standard error
// reach the pipe. It reads until fread returns zero and takes the status from pclose. A child that
// ends by a signal, and not by exit, is reported as -1.
RunResult runServer(const std::string& arguments) {
    const std::string command = serverBinary() + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed");
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A small fixed-seed demo with 3 companies, 5 documents a month and 2 months, so the database
// builds quickly and is the same on every run.
server::demo::DemoOptions smallDemo() {
    server::demo::DemoOptions options;
    options.companies = 3;
    options.docsPerMonth = 5;
    options.months = 2;
    options.seed = 11;
    return options;
}

// Makes a new, unique folder with mkdtemp and removes it with its contents when destroyed. file()
// only joins a name onto the folder and creates nothing.
class TemporaryPath {
public:
    TemporaryPath() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qzt-e2e-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable
        // string passed through data().
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
    }
    ~TemporaryPath() { std::filesystem::remove_all(folder_); }
    std::string file(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
};

TEST(ServerProgram, ServesAndStopsCleanlyOnSigterm) {
    ServerProcess server(smallDemo());
    EXPECT_GT(server.port(), 0);
    EXPECT_EQ(httpGet(server.port(), selectCloudTarget("SELECT * FROM M00")).status, 200);
    EXPECT_EQ(server.stop(), 0);
}

// Exit code 1, with no "listening" line, shows the database is checked before the server reports
// it is listening.
TEST(ServerProgram, RefusesToStartWithoutItsDatabase) {
    const RunResult result = runServer("--db /nonexistent/qzt/cloud.sqlite --port 0");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("does not exist"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("listening"), std::string::npos);
}

TEST(ServerProgram, RefusesToStartWithoutItsPostgresDatabase) {
    // Port 1 on loopback with connect_timeout=2 makes the connection fail within seconds.
    const RunResult result = runServer("--db postgresql://nobody@127.0.0.1:1/none?connect_timeout=2 --port 0");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cannot connect to PostgreSQL"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("listening"), std::string::npos);
}

// The second process asks for the port the first one holds. It must exit with 1, and the first
// must go on answering.
TEST(ServerProgram, RefusesAPortInUse) {
    ServerProcess first(smallDemo());
    const RunResult second = runServer("--db " + first.databasePath() + " --port " + std::to_string(first.port()));
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("cannot listen"), std::string::npos) << second.output;
    EXPECT_EQ(httpGet(first.port(), selectCloudTarget("SELECT * FROM M00")).status, 200);
}

// Exit code 2 marks a usage error, apart from the 1 used for refusals at run time. The cases are a
// port above 65535, an unknown option, no arguments at all, and --make-demo-db combined with
// --port.
TEST(ServerProgram, RefusesBadOptionsWithUsage) {
    for (const char* arguments : {"--db x --port 99999", "--frobnicate", "", "--make-demo-db x --port 1"}) {
        const RunResult result = runServer(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_NE(result.output.find("usage:"), std::string::npos) << arguments;
    }
}

// A second --make-demo-db on the same path must refuse and leave the file the same size. The file
// is then served, with one M00 row for each of the 3 companies.
TEST(ServerProgram, WritesADemoDatabaseOnceAndServesIt) {
    TemporaryPath folder;
    const std::string path = folder.file("demo.sqlite");
    const RunResult made = runServer("--make-demo-db " + path + " --companies 3 --docs-per-month 5 --seed 3");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_NE(made.output.find("demo@qzt.example"), std::string::npos);
    const auto size = std::filesystem::file_size(path);

    const RunResult again = runServer("--make-demo-db " + path);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;
    EXPECT_EQ(std::filesystem::file_size(path), size);

    ServerProcess server(ServerProcess::ExistingDatabase{path});
    const auto reply = httpGet(server.port(), selectCloudTarget("SELECT * FROM M00"));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(resultDataSets(reply.body).at(0).rows.size(), 3u);
}

}  // namespace
