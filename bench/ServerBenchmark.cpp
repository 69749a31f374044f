// SelectCloud against the real qzt-cloud-server on loopback. Prints figures, asserts nothing.
//
//   Months      the client's document statement
//                 SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ=... AND AD_DATA=...
//               for months of 10,000, 40,000 and 100,000 realistic documents, each on a freshly
//               started server: time, reply and XML megabytes per second, and the server's peak
//               resident memory (VmHWM); then four and eight clients at once on the 40,000 month.
//   CountQuery  count statements per second (one and eight clients), a benchmark of its own.
//
// The month databases take a while to generate; they are kept in the build folder
// (bench-data/) and reused by later runs.
#include "DemoDatabaseWriter.h"
#include "HttpTestClient.h"
#include "PayloadReader.h"
#include "ServerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

using namespace testsupport;

namespace {

using Clock = std::chrono::steady_clock;

server::demo::DemoOptions monthOptions(int documents) {
    server::demo::DemoOptions demo;
    demo.companies = 1;
    demo.docsPerMonth = documents;
    demo.months = 1;
    demo.seed = 2024;
    demo.referenceDate = std::chrono::year{2025} / std::chrono::March / 15;
    return demo;
}

// The month database of that many documents, generated on first use.
std::string monthDatabase(int documents) {
    const std::filesystem::path folder = QZT_BENCH_DATA_DIR;
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / ("month-" + std::to_string(documents) + ".sqlite");
    if (!std::filesystem::exists(path)) {
        std::printf("generating %s ...\n", path.c_str());
        std::fflush(stdout);
        const std::filesystem::path partial = path.string() + ".partial";
        std::filesystem::remove(partial);
        server::demo::writeDemoDatabase(partial.string(), monthOptions(documents));
        std::filesystem::rename(partial, path);
    }
    return path.string();
}

std::string documentStatement(int documents) {
    const server::demo::DemoGenerator generator(monthOptions(documents));
    return "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='" +
           generator.companies().at(0).issuer.cnpj + "' AND AD_DATA='" + generator.defaultMonth() + "'";
}

// A field of /proc/<pid>/status in megabytes ("VmHWM", "VmRSS").
double statusMegabytes(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return -1;
}

struct Received {
    std::uint64_t documents = 0;
    double xmlBytes = 0;
};

// Decodes a reply's payload row by row (outside the timed part).
Received decode(const std::string& body) {
    Received received;
    const std::size_t start = body.find("\"Resultado\":\"") + 13;
    const std::size_t end = body.rfind('"');
    wire::PayloadReader reader({}, [&](const std::vector<wire::Column>&, wire::Row&& row) {
        ++received.documents;
        received.xmlBytes += static_cast<double>(std::get<std::string>(row.at(5)).size());
    });
    reader.feed(std::string_view(body).substr(start, end - start));
    reader.finish();
    return received;
}

void benchmarkMonth(int documents) {
    const std::string path = monthDatabase(documents);
    const std::string target = selectCloudTarget(documentStatement(documents));
    ServerProcess server(ServerProcess::ExistingDatabase{path});
    HttpConnection connection(server.port());
    constexpr int kRuns = 3;
    double seconds = 0, replyBytes = 0;
    std::string body;
    for (int run = 0; run < kRuns; ++run) {
        const auto begin = Clock::now();
        HttpReply reply = connection.get(target);
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        if (reply.status != 200) throw std::runtime_error("the document statement failed: " + reply.body.substr(0, 200));
        replyBytes += static_cast<double>(reply.body.size());
        body = std::move(reply.body);
    }
    const double peak = statusMegabytes(server.pid(), "VmHWM");
    const double resident = statusMegabytes(server.pid(), "VmRSS");
    const Received received = decode(body);
    std::printf("%8llu documents  %8.1f MB XML  %8.1f MB reply  %7.2f s  %7.1f MB/s XML  %7.1f MB/s reply  "
                "server peak RSS %6.1f MB (%.1f MB after)\n",
                static_cast<unsigned long long>(received.documents), received.xmlBytes / 1e6,
                replyBytes / kRuns / 1e6, seconds / kRuns, received.xmlBytes * kRuns / seconds / 1e6,
                replyBytes / seconds / 1e6, peak, resident);
    std::fflush(stdout);
}

void benchmarkParallelMonth(int documents, int clients) {
    const std::string path = monthDatabase(documents);
    const std::string target = selectCloudTarget(documentStatement(documents));
    ServerProcess server(ServerProcess::ExistingDatabase{path});
    std::vector<std::thread> threads;
    std::atomic<double> replyBytes = 0;
    std::atomic<int> failed = 0;
    const auto begin = Clock::now();
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            const HttpReply reply = httpGet(server.port(), target);
            if (reply.status != 200) ++failed;
            replyBytes += static_cast<double>(reply.body.size());
        });
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf("%d clients at once on the %d month: %7.2f s  %7.1f MB/s reply  %d failed  server peak RSS %6.1f MB\n",
                clients, documents, seconds, replyBytes / seconds / 1e6, failed.load(), statusMegabytes(server.pid(), "VmHWM"));
    std::fflush(stdout);
}

struct CountFixture {
    CountFixture() : server(ServerProcess::ExistingDatabase{monthDatabase(10000)}) {
        const server::demo::DemoGenerator generator(monthOptions(10000));
        countTarget = selectCloudTarget("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ='" +
                                        generator.companies().at(0).issuer.cnpj + "' AND AD_DATA='" +
                                        generator.defaultMonth() + "'");
    }
    ServerProcess server;
    std::string countTarget;
};

CountFixture& countFixture() {
    static CountFixture instance;
    return instance;
}

void CountQuery(benchmark::State& state) {
    HttpConnection connection(countFixture().server.port());
    for (auto _ : state) {
        const HttpReply reply = connection.get(countFixture().countTarget);
        if (reply.status != 200) state.SkipWithError("count query failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CountQuery)->UseRealTime()->Threads(1)->Threads(8);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Servers start from the main thread, which outlives every benchmark thread.
    std::printf("The document statement, one client, three runs per month, each month on a new server:\n");
    for (int documents : {10000, 40000, 100000}) benchmarkMonth(documents);
    benchmarkParallelMonth(40000, 4);
    benchmarkParallelMonth(40000, 8);
    countFixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
