/*
 * Runs the real server as a child process for end-to-end tests and stops it again. A constructor
 * first settles what database to serve: a demo SQLite file generated into a fresh temporary
 * folder, or a path or URI the test already has. serveCopyOnPostgres then picks the --db value,
 * which is either that path or, on the PostgreSQL backend, a read-only URI to a new schema holding
 * a copy. start forks and execs the binary and reads its first line of output to learn the port.
 * stop and kill reap the child and set pid_ to -1, so the destructor's own stop does nothing more.
 */
#include "ServerProcess.h"

#include "DemoDatabaseWriter.h"
#include "PgConnection.h"
#include "PgDatabaseCopy.h"
#include "PgTestSchema.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>


namespace testsupport {

namespace {

// Generous bounds for slow (sanitizer) builds; they only keep a broken server from hanging a test.
constexpr int kStartupMilliseconds = 60000;
// How long stop waits after SIGTERM before it falls back to SIGKILL.
constexpr auto kStopGrace = std::chrono::seconds(30);

// A program whose servers are to run on PostgreSQL skips every test, saying
// why, when there is no cluster to run them on.
class PostgresClusterCheck : public ::testing::Environment {
public:
    void SetUp() override {
        // SetUp of a global environment runs once before any test, and GTEST_SKIP there skips
        // every test of the program.
        if (ServerProcess::onPostgres() && !PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
    }
};

// Registering at static initialisation makes the check apply to every program that links this
// file; gtest owns the object, and the pointer exists only so that the initialiser runs.
const ::testing::Environment* const kPostgresClusterCheck =
    ::testing::AddGlobalTestEnvironment(new PostgresClusterCheck);

}  // namespace

bool ServerProcess::onPostgres() {
    const char* backend = std::getenv("QZT_TEST_BACKEND");
    // Only the exact value "postgresql" selects PostgreSQL; unset or any other value means SQLite.
    return backend != nullptr && std::string(backend) == "postgresql";
}

std::string serverBinary() {
    // The environment may name another binary; the build's own is the default.
    const char* path = std::getenv("QZT_SERVER_BIN");
    // An empty value counts as unset.
    if (path != nullptr && *path != '\0') return path;
    return QZT_DEFAULT_SERVER_BIN;
}

namespace {

std::string makeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X characters in place,
    // so pattern becomes the folder's path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qzt-server-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    return pattern;
}

// Reads the server's first line ("qzt-cloud-server listening on ADDR:PORT").
std::string readFirstLine(int fd) {
    std::string line;
    // One deadline covers every read, so a server that trickles bytes still cannot stretch the
    // wait past kStartupMilliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartupMilliseconds);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd descriptor{fd, POLLIN, 0};
        // A timeout or poll error ends the loop and returns the partial text, which then fails the
        // prefix check in start.
        if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means the server closed its output (usually because it exited); the loop stops
        // rather than spinning.
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    // Bytes read after the first newline are dropped; with no newline, npos keeps the whole text.
    return line.substr(0, line.find('\n'));
}

}  // namespace

ServerProcess::ServerProcess(const server::demo::DemoOptions& options, std::vector<std::string> arguments)
    : options_(options), arguments_(std::move(arguments)), folder_(makeTemporaryFolder()) {
    databasePath_ = folder_ + "/demo.sqlite";
    try {
        server::demo::writeDemoDatabase(databasePath_, options_);
        serveCopyOnPostgres();
        start();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        throw;
    }
}

// folder_ stays empty, so the destructor leaves the given file alone.
ServerProcess::ServerProcess(const ExistingDatabase& database, std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), databasePath_(database.path) {
    serveCopyOnPostgres();
    start();
}

void ServerProcess::serveCopyOnPostgres() {
    served_ = databasePath_;
    // A path that is already a PostgreSQL URI is served as it is.
    if (!onPostgres() || server::PgConnection::isUri(databasePath_)) return;
    postgres_ = std::make_unique<PgTestSchema>();
    // The copy is written through the owner role, and the server is given the read-only role, so
    // it can only SELECT.
    copySqliteToPostgres(databasePath_, postgres_->ownerUri());
    served_ = postgres_->readOnlyUri();
}

void ServerProcess::start() {
    const std::string binary = serverBinary();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> arguments = {binary, "--db", served_, "--bind", "127.0.0.1", "--port", "0"};
    arguments.insert(arguments.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, which must not change until execv has run.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The parent's pid is taken before fork so the child can see that the parent died before
    // PR_SET_PDEATHSIG took effect.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server ends with the test process, also when a test crashes:
        // an orphan would hold the test's output open and stall the run.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // errno is saved before close can overwrite it.
    const int spawned = pid_ < 0 ? errno : 0;
    // With the parent's write end closed, read returns 0 once the child exits, so readFirstLine
    // cannot wait on a dead server.
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (spawned != 0) {
        close(output_);
        pid_ = -1;
        throw std::runtime_error("cannot start " + binary + ": " + std::strerror(spawned));
    }
    const std::string line = readFirstLine(output_);
    const std::string prefix = "qzt-cloud-server listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        // The child is reaped before the throw so no process outlives the failed constructor.
        stop();
        throw std::runtime_error("the server did not start; its first line was \"" + line + "\"");
    }
    port_ = std::atoi(line.c_str() + prefix.size());
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
    // WNOHANG is polled every 10 milliseconds until the child ends or the grace runs out.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (output_ >= 0) close(output_);
    output_ = -1;
    // A normal exit returns its code; a death by signal returns 128 plus the signal, so SIGTERM
    // gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void ServerProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (output_ >= 0) close(output_);
    output_ = -1;
}

ServerProcess::~ServerProcess() {
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace testsupport
