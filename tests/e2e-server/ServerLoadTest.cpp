// Eight clients at once send the count query to a server holding about a
// hundred thousand documents: every answer arrives and is right. A bounded
// number of requests; the time it takes is reported, never asserted.
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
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

}  // namespace
