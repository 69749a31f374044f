// The HTTP front of the cloud application server on Boost.Beast: a few I/O
// threads serve every connection without blocking (idle keep-alive
// connections cost no thread), DataSnap REST paths are read from the raw
// request target, queries run on a bounded pool of worker threads, and their
// replies stream back with backpressure. Session ids travel in the Pragma header.
#pragma once

#include "ClientConnection.h"
#include "HttpServerSettings.h"
#include "QueryBackend.h"
#include "QueryPool.h"
#include "SelectCloudService.h"
#include "SessionRegistry.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <string>

namespace server {

class CloudHttpServer {
public:
    CloudHttpServer(QueryBackend& backend, const HttpServerSettings& settings);
    ~CloudHttpServer();
    CloudHttpServer(const CloudHttpServer&) = delete;
    CloudHttpServer& operator=(const CloudHttpServer&) = delete;

    // Binds to the address and port (0 picks a free port) and listens; returns
    // the bound port. Throws std::runtime_error when binding fails.
    int bind(const std::string& address, int port);
    // Serves until stop() is called from another thread (also before run()).
    bool run();
    void stop();

private:
    void accept();
    void onAccept(const boost::system::error_code& error, boost::asio::ip::tcp::socket socket);

    const HttpServerSettings settings_;
    std::atomic<bool> stopping_ = false;
    std::atomic<std::size_t> open_ = 0;
    std::atomic<std::size_t> refused_ = 0;
    SelectCloudService service_;
    SessionRegistry sessions_;
    ConnectionContext context_;
    // Declared after what connections use: destroying it ends the connections it still holds.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer acceptPause_;
    // Declared last, so stopped first: its jobs use everything above.
    QueryPool pool_;
};

}  // namespace server
