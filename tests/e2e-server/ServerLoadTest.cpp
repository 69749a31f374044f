// Eight clients at once send the count query to a server holding about a
// hundred thousand documents: every answer arrives and is right. A bounded
// number of requests; the time it takes is reported. Then the same while a
// thousand idle keep-alive connections and sixteen clients that send their
// requests a byte at a time are held open: no answer may wait past a second.
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

using namespace testsupport;

namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 1000;

server::demo::DemoOptions bulkDemo() {
    server::demo::DemoOptions options;
    options.companies = 20;
    options.docsPerMonth = 1800;
    options.months = 3;
    options.seed = 99;
    options.compact = true;
    return options;
}

using CountKey = std::pair<std::string, std::string>;  // CNPJ, month

// The expected answers, read from the database file directly.
std::map<CountKey, std::int64_t> countsOf(const std::string& path, std::int64_t& total) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT AD_CNPJ, AD_DATA, COUNT(*) FROM QZT_SAD GROUP BY 1, 2", -1, &statement, nullptr);
    std::map<CountKey, std::int64_t> counts;
    total = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))); };
        counts[{text(0), text(1)}] = sqlite3_column_int64(statement, 2);
        total += sqlite3_column_int64(statement, 2);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return counts;
}

TEST(ServerLoad, EightConcurrentClientsGetEveryCountRight) {
    ServerProcess server(bulkDemo());
    std::int64_t total = 0;
    const auto counts = countsOf(server.databasePath(), total);
    ASSERT_GE(total, 100000);
    std::vector<std::pair<CountKey, std::int64_t>> cases(counts.begin(), counts.end());
    cases.push_back({{"00000000000000", "2501"}, 0});  // a company without documents

    std::atomic<int> answered = 0, wrong = 0, failed = 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            try {
                HttpConnection connection(server.port());
                for (int i = 0; i < kRequestsPerClient; ++i) {
                    const auto& [key, expected] = cases[static_cast<std::size_t>(client * 7 + i) % cases.size()];
                    const HttpReply reply = connection.get(selectCloudTarget(
                        "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" + key.first +
                        "' AND AD_DATA='" + key.second + "'"));
                    ++answered;
                    if (reply.status != 200 || resultDataSets(reply.body).at(0).rows.at(0).at(0) != wire::Value(expected))
                        ++wrong;
                }
            } catch (const std::exception& error) {
                ++failed;
                std::fprintf(stderr, "client %d: %s\n", client, error.what());
            }
        });
    for (auto& thread : clients) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(answered, kClients * kRequestsPerClient);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(server.stop(), 0);  // a clean stop after the load, also under the sanitizers
    std::printf("%d count queries over %lld documents by %d clients in %.2f s (%.0f per second)\n", answered.load(),
                static_cast<long long>(total), kClients, seconds, answered / seconds);
}

constexpr int kIdleConnections = 1000;
constexpr int kSlowSenders = 16;
// Each busy client runs its queries for this long, and at most this many.
constexpr auto kBusyTime = std::chrono::seconds(7);
constexpr int kMaxQueriesPerClient = 5000;

// The test holds over a thousand sockets: more than the usual soft limit of descriptors.
void raiseDescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Sends a request one byte every 200 ms, starting over on a new connection
// whenever the server answers (it gives up on an unfinished head with 408).
class SlowSender {
public:
    explicit SlowSender(int port) : port_(port), thread_([this] { run(); }) {}
    ~SlowSender() {
        stop_ = true;
        thread_.join();
    }
    int timeouts() const { return timeouts_; }

private:
    int connect() const {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return socket;
    }
    void run() {
        const std::string request = "GET /datasnap/rest/TServerMethods1/SelectCloud/SELECT%20*%20FROM%20M00/ HTTP/1.1\r\n";
        while (!stop_) {
            const int socket = connect();
            for (std::size_t sent = 0; !stop_; sent = (sent + 1) % request.size()) {
                ::send(socket, &request[sent], 1, MSG_NOSIGNAL);
                pollfd descriptor{socket, POLLIN, 0};
                if (::poll(&descriptor, 1, 200) > 0) {
                    char reply[512] = {};
                    const ssize_t n = ::recv(socket, reply, sizeof reply - 1, 0);
                    if (n > 0 && std::string(reply).rfind("HTTP/1.1 408", 0) == 0) ++timeouts_;
                    break;
                }
            }
            ::close(socket);
        }
    }

    const int port_;
    std::atomic<bool> stop_ = false;
    std::atomic<int> timeouts_ = 0;
    std::thread thread_;
};

TEST(ServerLoad, IdleAndSlowConnectionsDelayNoAnswer) {
    raiseDescriptorLimit();
    ServerProcess server(bulkDemo());
    std::int64_t total = 0;
    const auto counts = countsOf(server.databasePath(), total);
    const std::vector<std::pair<CountKey, std::int64_t>> cases(counts.begin(), counts.end());
    const auto countTarget = [](const CountKey& key) {
        return selectCloudTarget("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" + key.first +
                                 "' AND AD_DATA='" + key.second + "'");
    };

    // A thousand connections that asked once and then stay open, idle.
    std::vector<std::unique_ptr<HttpConnection>> idle;
    for (int i = 0; i < kIdleConnections; ++i) {
        idle.push_back(std::make_unique<HttpConnection>(server.port()));
        ASSERT_EQ(idle.back()->get(countTarget(cases[0].first)).status, 200) << "idle connection " << i;
    }
    std::vector<std::unique_ptr<SlowSender>> slow;
    for (int i = 0; i < kSlowSenders; ++i) slow.push_back(std::make_unique<SlowSender>(server.port()));

    using Clock = std::chrono::steady_clock;
    std::atomic<int> answered = 0, wrong = 0, failed = 0;
    std::atomic<std::int64_t> slowestMicroseconds = 0;
    const auto start = Clock::now();
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            try {
                HttpConnection connection(server.port());
                for (int i = 0; i < kMaxQueriesPerClient && Clock::now() - start < kBusyTime; ++i) {
                    const auto& [key, expected] = cases[static_cast<std::size_t>(client * 13 + i) % cases.size()];
                    const auto sent = Clock::now();
                    const HttpReply reply = connection.get(countTarget(key));
                    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
                    for (auto seen = slowestMicroseconds.load(); waited > seen && !slowestMicroseconds.compare_exchange_weak(seen, waited);) {
                    }
                    ++answered;
                    if (reply.status != 200 || resultDataSets(reply.body).at(0).rows.at(0).at(0) != wire::Value(expected))
                        ++wrong;
                }
            } catch (const std::exception& error) {
                ++failed;
                std::fprintf(stderr, "client %d: %s\n", client, error.what());
            }
        });
    for (auto& thread : clients) thread.join();
    // The server cuts a slow sender off 5 s after its first byte, however soon
    // the busy clients were done: wait for that, within a bound.
    int timeouts = 0;
    for (;;) {
        timeouts = 0;
        for (auto& sender : slow) timeouts += sender->timeouts();
        if (timeouts >= kSlowSenders || Clock::now() - start > kBusyTime + std::chrono::seconds(5)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    slow.clear();

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(answered, kClients);
    // The liveness requirement: no answer waits behind idle or slow connections.
    EXPECT_LT(slowestMicroseconds.load(), 1000000);
    // Every slow sender was cut off at least once, and every idle connection is still open and served.
    EXPECT_GE(timeouts, kSlowSenders);
    int reused = 0;
    for (std::size_t i = 0; i < idle.size(); ++i) {
        const HttpReply reply = idle[i]->get(countTarget(cases[1].first));
        if (reply.status == 200 && idle[i]->connectionsOpened() == 1) ++reused;
        else ADD_FAILURE() << "idle connection " << i << ": status " << reply.status << ", connections opened "
                           << idle[i]->connectionsOpened() << ", body " << reply.body.substr(0, 200);
    }
    EXPECT_EQ(reused, kIdleConnections);
    std::printf("%d count queries by %d clients beside %d idle and %d slow connections; slowest answer %.1f ms; "
                "%d slow requests cut off with 408\n",
                answered.load(), kClients, kIdleConnections, kSlowSenders, slowestMicroseconds.load() / 1000.0, timeouts);
}

}  // namespace
