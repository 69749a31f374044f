// qzt-cloud-server: the cloud application server of the document client.
// Serves TServerMethods1.SelectCloud over HTTP from a SQLite or PostgreSQL
// database, or writes a demo database.

#include "CloudHttpServer.h"
#include "OpenBackend.h"
#include "ServerOptions.h"
#include "demo/DemoDatabaseWriter.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <signal.h>

#include <algorithm>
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

// Every open connection takes a file descriptor, and the usual soft limit of
// 1024 is too few for a thousand clients: raise it to the hard limit.
std::size_t raiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t{1} << 20 : static_cast<std::size_t>(limit.rlim_cur);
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
    const std::size_t descriptors = raiseDescriptorLimit();

    server::HttpServerSettings settings;
    settings.workerThreads = std::max(8u, std::thread::hardware_concurrency());
    // Every connection holds a descriptor; keep some for the database and the process itself.
    settings.maxConnections = std::min<std::size_t>(options.maxConnections, descriptors > 128 ? descriptors - 64 : 64);
    const auto database = server::openBackend(options.databasePath, settings.workerThreads);
    server::CloudHttpServer http(*database, settings);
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
