// The same SelectCloud round trips against two qzt-cloud-server processes,
// one on SQLite and one on PostgreSQL holding the same generated data, printed
// side by side:
//   count round trips per second, one client and eight clients at once;
//   the month's documents (10,000 realistic documents): milliseconds per reply
//   and documents per second.
// Needs the PostgreSQL test cluster (QZT_TEST_PG_URI, QZT_TEST_PG_READONLY_URI):
//   eval "$(bash scripts/pg-cluster.sh start)"; build/bin/bench_backends
//   bash scripts/pg-cluster.sh stop "$QZT_PG_CLUSTER_DIR"
// Every loop is bounded in count; nothing is asserted.
#include "DemoDatabaseWriter.h"
#include "DemoGenerator.h"
#include "HttpTestClient.h"
#include "PgTestSchema.h"
#include "ServerProcess.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

using namespace testsupport;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDocumentsPerMonth = 10000;
constexpr int kCountRequests = 2000;      // per client
constexpr int kMonthRequests = 5;

server::demo::DemoOptions options() {
    server::demo::DemoOptions demo;
    demo.companies = 2;
    demo.docsPerMonth = kDocumentsPerMonth;
    demo.months = 1;
    demo.seed = 2024;
    return demo;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Count round trips per second with `clients` connections at once.
double countsPerSecond(int port, const std::string& target, int clients) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            HttpConnection connection(port);
            for (int i = 0; i < kCountRequests; ++i)
                if (connection.get(target).status != 200) std::fprintf(stderr, "a count query failed\n");
        });
    for (auto& thread : threads) thread.join();
    return clients * kCountRequests / seconds(start);
}

// Milliseconds per month reply.
double monthMilliseconds(int port, const std::string& target, std::size_t& replyBytes) {
    HttpConnection connection(port);
    connection.get(target);  // warm the caches of both engines alike
    const auto start = Clock::now();
    for (int i = 0; i < kMonthRequests; ++i) {
        const HttpReply reply = connection.get(target);
        if (reply.status != 200) std::fprintf(stderr, "a month query failed: %d\n", reply.status);
        replyBytes = reply.body.size();
    }
    return seconds(start) * 1000 / kMonthRequests;
}

}  // namespace

int main() {
    if (!PgTestSchema::available()) {
        std::fprintf(stderr, "%s\n", PgTestSchema::kSkipReason);
        return 1;
    }
    const server::demo::DemoGenerator generator(options());
    const std::string cnpj = generator.companies().at(1).issuer.cnpj;
    const std::string where = " where AD_CNPJ='" + cnpj + "' AND AD_DATA='" + generator.defaultMonth() + "'";
    const std::string countTarget = selectCloudTarget("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + where);
    const std::string monthTarget =
        selectCloudTarget("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + where);

    std::printf("writing %d documents into SQLite and into PostgreSQL...\n", 2 * kDocumentsPerMonth);
    std::fflush(stdout);
    ServerProcess sqlite(options());
    PgTestSchema schema;
    server::demo::writeDemoDatabase(schema.ownerUri(), options());
    ServerProcess postgres(ServerProcess::ExistingDatabase{schema.readOnlyUri()});

    const int ports[] = {sqlite.port(), postgres.port()};
    double one[2], eight[2], month[2];
    std::size_t bytes[2] = {0, 0};
    for (int b = 0; b < 2; ++b) {
        one[b] = countsPerSecond(ports[b], countTarget, 1);
        eight[b] = countsPerSecond(ports[b], countTarget, 8);
        month[b] = monthMilliseconds(ports[b], monthTarget, bytes[b]);
    }
    std::printf("\n%-40s %14s %14s %10s\n", "", "SQLite", "PostgreSQL", "PG/SQLite");
    std::printf("%-40s %14.0f %14.0f %10.2f\n", "count round trips/s, 1 client", one[0], one[1], one[1] / one[0]);
    std::printf("%-40s %14.0f %14.0f %10.2f\n", "count round trips/s, 8 clients", eight[0], eight[1], eight[1] / eight[0]);
    std::printf("%-40s %14.1f %14.1f %10.2f\n", "month of 10,000 documents, ms/reply", month[0], month[1],
                month[1] / month[0]);
    std::printf("%-40s %14.0f %14.0f %10.2f\n", "month documents/s", kDocumentsPerMonth * 1000 / month[0],
                kDocumentsPerMonth * 1000 / month[1], month[0] / month[1]);
    std::printf("%-40s %14.1f %14.1f\n", "month reply, MB", bytes[0] / 1e6, bytes[1] / 1e6);
    return 0;
}
