// qzt-cloud-server: the cloud application server of the document client.
// Serves TServerMethods1.SelectCloud over HTTP from a SQLite database, or
// writes a demo database.

#include "CloudHttpServer.h"
#include "ServerOptions.h"
#include "demo/DemoDatabaseWriter.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

int makeDemoDatabase(const server::ServerOptions& options) {
    server::demo::DemoOptions demo;
    if (options.companies) demo.companies = *options.companies;
    if (options.docsPerMonth) demo.docsPerMonth = *options.docsPerMonth;
    if (options.seed) demo.seed = *options.seed;
    const auto summary = server::demo::writeDemoDatabase(options.demoDatabasePath, demo);
    std::printf("demo database %s written: %zu companies, %zu documents; demo user %s\n",
                options.demoDatabasePath.c_str(), summary.companies, summary.documents, server::demo::kDemoUserEmail);
    return 0;
}

// Serves until SIGINT or SIGTERM. The signals are blocked in every thread and
// taken here with sigwait, so that stopping runs as ordinary code.
int serve(const server::ServerOptions& options) {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Every reply allocates and frees compression state and reply buffers;
    // without this the allocator hands that memory back to the kernel after
    // each reply and it faults in again, page by page, on the next one.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);

    server::HttpServerSettings settings;
    settings.databasePath = options.databasePath;
    settings.workerThreads = std::max(8u, std::thread::hardware_concurrency());
    server::CloudHttpServer http(settings);
    const int port = http.bind(options.bindAddress, options.port);
    std::printf("qzt-cloud-server listening on %s:%d\n", options.bindAddress.c_str(), port);
    std::fflush(stdout);

    std::atomic<bool> finished = false;
    std::thread runner([&] {
        if (!http.run()) std::fprintf(stderr, "qzt-cloud-server: the server stopped listening\n");
        finished = true;
        kill(getpid(), SIGTERM);  // wakes the sigwait below when listening ends by itself
    });
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    // stop() does nothing until the server has started listening: repeat until it ends.
    while (!finished) {
        http.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    runner.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto options = server::ServerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::fputs(server::ServerOptions::usage(), stdout);
            return 0;
        }
        return options.demoDatabasePath.empty() ? serve(options) : makeDemoDatabase(options);
    } catch (const server::UsageError& error) {
        std::fprintf(stderr, "qzt-cloud-server: %s\n\n%s", error.what(), server::ServerOptions::usage());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "qzt-cloud-server: %s\n", error.what());
        return 1;
    }
}
