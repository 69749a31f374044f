/*
 * Accepts TCP connections and hands each one, on a strand of its own, to a ClientConnection, which
 * is either served or answered 503 depending on how many connections are open. run() drives the
 * one io_context from several threads and stops the query pool once they all return. stop() sets
 * the shared stopping flag and stops the io_context. Connections see the flag through context_.
 */
#include "CloudHttpServer.h"

#include <boost/asio/strand.hpp>

#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Connections answered 503 at once hold a socket only briefly; beyond this many they are just closed.
constexpr std::size_t kMaxRefused = 1024;
// After the process ran out of file descriptors, accepting resumes after this pause.
constexpr std::chrono::milliseconds kAcceptPause{50};

}  // namespace

// context_ holds references to members of this server, so it stays valid only as long as the
// server does.
CloudHttpServer::CloudHttpServer(QueryBackend& backend, const HttpServerSettings& settings)
    : settings_(settings),
      service_(backend, settings.limits),
      context_{settings_, service_, sessions_, pool_, stopping_, open_, refused_},
      acceptor_(io_),
      acceptPause_(io_),
      pool_(settings.workerThreads) {}

// Stops I/O first, then the query pool whose jobs use the connections' state.
CloudHttpServer::~CloudHttpServer() {
    stop();
    pool_.stop();
}

int CloudHttpServer::bind(const std::string& address, int port) {
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(address), static_cast<unsigned short>(port));
        acceptor_.open(endpoint.protocol());
        // Only SO_REUSEADDR: SO_REUSEPORT would let a second server share a port in use.
        acceptor_.set_option(asio::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen(asio::socket_base::max_listen_connections);
        // Reports the port actually bound, which is the free port the system chose when `port` is
        // 0.
        return acceptor_.local_endpoint().port();
    } catch (const std::exception& error) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port) + ": " + error.what());
    }
}

// The calling thread is one of the ioThreads: with ioThreads 4 it starts 3 more threads, and with
// 0 or 1 only the caller serves. An exception escaping a handler is printed and io_.run() is
// entered again. Each thread returns only once the io_context is stopped or out of work.
bool CloudHttpServer::run() {
    accept();
    const auto serve = [this] {
        while (true) {
            try {
                io_.run();
                return;
            } catch (const std::exception& error) {
                std::fprintf(stderr, "qzt-cloud-server: %s\n", error.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < settings_.ioThreads; ++i) threads.emplace_back(serve);
    serve();
    for (auto& thread : threads) thread.join();
    pool_.stop();
    return true;
}

void CloudHttpServer::stop() {
    stopping_ = true;
    io_.stop();
}

void CloudHttpServer::accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](const boost::system::error_code& error, tcp::socket socket) {
        onAccept(error, std::move(socket));
    });
}

void CloudHttpServer::onAccept(const boost::system::error_code& error, tcp::socket socket) {
    // operation_aborted arrives when the acceptor is closed or cancelled; accepting is not resumed
    // then.
    if (stopping_ || error == asio::error::operation_aborted) return;
    if (error) {
        // Out of descriptors or a connection that failed while queued: try again shortly.
        acceptPause_.expires_after(kAcceptPause);
        acceptPause_.async_wait([this](const boost::system::error_code& waitError) {
            if (!waitError) accept();
        });
        return;
    }
    // The counters are raised by the ClientConnection constructor. A socket refused beyond
    // kMaxRefused is dropped here and closes when it is destroyed.
    if (open_ < settings_.maxConnections) {
        std::make_shared<ClientConnection>(std::move(socket), context_, ClientConnection::Admission::Served)->start();
    } else if (refused_ < kMaxRefused) {
        std::make_shared<ClientConnection>(std::move(socket), context_, ClientConnection::Admission::Refused)->start();
    }
    accept();
}

}  // namespace server
