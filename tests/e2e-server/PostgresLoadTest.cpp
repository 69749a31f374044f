// Two server processes on one PostgreSQL database, as behind a load balancer,
// while an emitting system writes into the same tables: eight clients spread
// over both servers get every count and every month's documents right. A
// bounded number of requests; the time is reported, never asserted.
#include "DemoDatabaseWriter.h"
#include "DemoGenerator.h"
#include "HttpTestClient.h"
#include "PgConnection.h"
#include "PgTestSchema.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

using namespace testsupport;

namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 300;
constexpr int kWrittenDocuments = 200;  // by the emitting system during the load
const std::string kWriterCnpj = "12345678000195";

server::demo::DemoOptions bulkDemo() {
    server::demo::DemoOptions options;
    options.companies = 12;
    options.docsPerMonth = 400;
    options.months = 3;
    options.seed = 31;
    options.compact = true;
    options.referenceDate = std::chrono::year{2025} / std::chrono::May / 20;
    return options;
}

using CountKey = std::pair<std::string, std::string>;  // CNPJ, month

std::map<CountKey, std::int64_t> expectedCounts() {
    std::map<CountKey, std::int64_t> counts;
    server::demo::DemoGenerator(bulkDemo()).forEachDocument(
        [&](const server::demo::DemoDocument& document) { ++counts[{document.cnpj, document.month}]; });
    return counts;
}

std::string countStatement(const CountKey& key) {
    return "SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" + key.first + "' AND AD_DATA='" +
           key.second + "'";
}

std::string documentsStatement(const CountKey& key) {
    return "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='" + key.first +
           "' AND AD_DATA='" + key.second + "'";
}

// Inserts documents of one company, one small transaction at a time, as an
// emitting system does while the servers answer.
void writeDocuments(const std::string& uri, std::atomic<bool>& failed) {
    try {
        server::PgConnection writer(uri);
        for (int i = 0; i < kWrittenDocuments; ++i) {
            const std::string number = std::to_string(100000 + i);
            writer.execute("INSERT INTO \"QZT_SAD\" (\"AD_CNPJ\", \"AD_DATA\", \"AD_VALOR\", \"AD_NUMERO\", \"AD_XML\", "
                           "\"AD_NUMEROCFE\", \"AD_TIPO\") VALUES ($1, '2504', 1.5, $2, $3, $4, '0')",
                           {kWriterCnpj, "CFe" + number, "<CFe/>", number}, {false, false, true, false});
        }
    } catch (const std::exception& error) {
        failed = true;
        std::fprintf(stderr, "writer: %s\n", error.what());
    }
}

TEST(PostgresLoad, TwoServersOnOneDatabaseAnswerRightWhileAWriterInserts) {
    if (!PgTestSchema::available()) GTEST_SKIP() << PgTestSchema::kSkipReason;
    PgTestSchema schema;
    server::demo::writeDemoDatabase(schema.ownerUri(), bulkDemo());
    ServerProcess first(ServerProcess::ExistingDatabase{schema.readOnlyUri()});
    ServerProcess second(ServerProcess::ExistingDatabase{schema.readOnlyUri()});
    const int ports[] = {first.port(), second.port()};

    const auto counts = expectedCounts();
    std::vector<std::pair<CountKey, std::int64_t>> cases(counts.begin(), counts.end());
    cases.push_back({{"00000000000000", "2501"}, 0});  // a company without documents

    std::atomic<int> answered = 0, wrong = 0, failed = 0;
    std::atomic<bool> writerFailed = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread writer(writeDocuments, schema.ownerUri(), std::ref(writerFailed));
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            try {
                HttpConnection connection(ports[client % 2]);
                for (int i = 0; i < kRequestsPerClient; ++i) {
                    const auto& [key, expected] = cases[static_cast<std::size_t>(client * 7 + i) % cases.size()];
                    // Every tenth request lists the month's documents instead of counting them.
                    const bool list = i % 10 == 0;
                    const HttpReply reply =
                        connection.get(selectCloudTarget(list ? documentsStatement(key) : countStatement(key)));
                    ++answered;
                    if (reply.status != 200) {
                        ++wrong;
                        continue;
                    }
                    const wire::DataSet set = resultDataSets(reply.body).at(0);
                    const bool right = list ? std::int64_t(set.rows.size()) == expected
                                            : set.rows.at(0).at(0) == wire::Value(expected);
                    if (!right) ++wrong;
                }
            } catch (const std::exception& error) {
                ++failed;
                std::fprintf(stderr, "client %d: %s\n", client, error.what());
            }
        });
    for (auto& thread : clients) thread.join();
    writer.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(writerFailed);
    EXPECT_EQ(answered, kClients * kRequestsPerClient);
    EXPECT_EQ(wrong, 0);
    // Both servers see every committed document of the writer.
    for (const int port : ports) {
        const HttpReply reply = httpGet(port, selectCloudTarget(countStatement({kWriterCnpj, "2504"})));
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(resultDataSets(reply.body).at(0).rows.at(0).at(0), wire::Value(std::int64_t{kWrittenDocuments}));
    }
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
    std::printf("%d queries by %d clients on two servers over one PostgreSQL database, %d documents written "
                "meanwhile, in %.2f s (%.0f per second)\n",
                answered.load(), kClients, kWrittenDocuments, seconds, answered / seconds);
}

}  // namespace
