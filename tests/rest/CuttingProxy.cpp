/*
 * Relays loopback TCP between test clients and a server port, cutting the first server reply that
 * reaches a byte count. The constructor binds a listener to a kernel-chosen loopback port and
 * starts a thread that accepts clients, giving each its own relay thread with its own server
 * connection. Relay threads share hasCut_, relayed_ and relayedOnCut_ as atomics, so only the
 * first connection to reach cutAfter_ is cut. Every loop polls with a 50 ms timeout and checks
 * stopping_. The destructor joins the accept thread before the relays, so no relay is added while
 * they are joined.
 */
#include "CuttingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// Port 0 lets the kernel choose a free port; the constructor reads it back with getsockname.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Sends all bytes; false when the peer is gone.
bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE, so the loop returns false.
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void resetAndClose(int fd) {
    const linger abort{1, 0};  // close() then sends RST instead of FIN
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
}

}  // namespace

CuttingProxy::CuttingProxy(int serverPort, std::size_t cutAfter, Cut cut, std::function<void()> hook)
    : serverPort_(serverPort), cutAfter_(cutAfter), cut_(cut), hook_(std::move(hook)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cutting proxy: no loopback port");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

CuttingProxy::~CuttingProxy() {
    stopping_ = true;
    thread_.join();
    for (std::thread& relay : relays_) relay.join();
    ::close(listener_);
}

void CuttingProxy::run() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The short timeout lets the loop see stopping_ within about 50 ms, even when no client
        // arrives.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0) relays_.emplace_back([this, client] { relay(client); });
    }
}

void CuttingProxy::relay(int client) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    // A small receive window keeps the reply in the server until the client reads it.
    const int window = 32 * 1024;
    ::setsockopt(server, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
    sockaddr_in address = loopback(serverPort_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (server >= 0) ::close(server);
        ::close(client);
        return;
    }
    std::size_t fromServer = 0;
    bool cutting = false;  // the hook ran: relay what is left, then end
    char buffer[16 * 1024];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, 50) <= 0) continue;
        // A hang-up or error also leads to recv, which then returns 0 or less and ends the relay.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0 || !sendAll(server, buffer, static_cast<std::size_t>(got))) break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const bool mayCut = !hasCut_.load() && !cutting;
            // Before the cut, a read is capped at the bytes still allowed: with cutAfter_ 100 and
            // 90 relayed, recv takes at most 10, so the cut falls exactly at 100. Once the cut was
            // made on any connection, reads use the whole buffer.
            const std::size_t room = mayCut && cutAfter_ > fromServer ? cutAfter_ - fromServer : sizeof buffer;
            const ssize_t got = ::recv(server, buffer, std::min(room, sizeof buffer), 0);
            if (got <= 0) break;
            if (!sendAll(client, buffer, static_cast<std::size_t>(got))) break;
            fromServer += static_cast<std::size_t>(got);
            relayed_ += static_cast<std::size_t>(got);
            if (mayCut && fromServer >= cutAfter_) {
                hasCut_ = true;
                relayedOnCut_ = fromServer;
                // A reset ends this relay at once, without running the hook or relaying anything
                // further.
                if (cut_ == Cut::Reset) {
                    resetAndClose(client);
                    ::close(server);
                    return;
                }
                // After the hook, the loop keeps relaying whatever the server still sends until
                // either side closes.
                cutting = true;
                if (hook_) hook_();
            }
        }
    }
    // Counts the bytes that arrived after the hook, so relayedOnCut() reports the whole cut
    // connection.
    if (cutting) relayedOnCut_ = fromServer;
    ::close(server);
    ::close(client);
}
