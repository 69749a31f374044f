// SelectCloud round trips against the real qzt-cloud-server on loopback:
//   CountQuery      count statements per second (one and eight clients)
//   MonthDocuments  the document statement for a month of 10,000 documents:
//                   reply bytes, stored XML bytes and documents per second
// The database is generated once (two companies, 10,000 realistic documents
// each, one month) in a temporary folder.
#include "DemoGenerator.h"
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace testsupport;

namespace {

constexpr int kDocumentsPerMonth = 10000;

struct Fixture {
    Fixture() : generator(options()), server(options()) {
        // The second company has a regular month: exactly kDocumentsPerMonth documents.
        const std::string cnpj = generator.companies().at(1).issuer.cnpj;
        const std::string where = " where AD_CNPJ='" + cnpj + "' AND AD_DATA='" + generator.defaultMonth() + "'";
        countTarget = selectCloudTarget("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD" + where);
        documentsTarget = selectCloudTarget("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD" + where);
    }
    static server::demo::DemoOptions options() {
        server::demo::DemoOptions demo;
        demo.companies = 2;
        demo.docsPerMonth = kDocumentsPerMonth;
        demo.months = 1;
        demo.seed = 2024;
        return demo;
    }
    server::demo::DemoGenerator generator;
    ServerProcess server;
    std::string countTarget;
    std::string documentsTarget;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void CountQuery(benchmark::State& state) {
    HttpConnection connection(fixture().server.port());
    for (auto _ : state) {
        const HttpReply reply = connection.get(fixture().countTarget);
        if (reply.status != 200) state.SkipWithError("count query failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CountQuery)->UseRealTime()->Threads(1)->Threads(8);

void MonthDocuments(benchmark::State& state) {
    HttpConnection connection(fixture().server.port());
    std::int64_t bytes = 0;
    HttpReply reply;
    for (auto _ : state) {
        reply = connection.get(fixture().documentsTarget);
        if (reply.status != 200) state.SkipWithError("document query failed");
        bytes += static_cast<std::int64_t>(reply.body.size());
    }
    // The stored XML the replies carried (decoded outside the timed loop).
    double xmlBytes = 0;
    const std::vector<wire::DataSet> sets = resultDataSets(reply.body);
    for (const auto& row : sets.at(0).rows) xmlBytes += static_cast<double>(std::get<std::string>(row.at(5)).size());
    state.counters["xml_bytes_per_second"] =
        benchmark::Counter(xmlBytes * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * kDocumentsPerMonth);
    state.counters["reply_MB"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations() / 1e6);
}
BENCHMARK(MonthDocuments)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fixture();  // starts the server from the main thread, which outlives every benchmark thread
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
