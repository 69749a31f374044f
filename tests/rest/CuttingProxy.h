// A loopback TCP relay between the client and a server that cuts the first
// reply passing a number of bytes: it either runs a hook (such as killing the
// server) and then relays whatever still arrives, or resets the client's
// connection at once. Later connections are relayed whole, so a test can check
// that the client recovers.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class CuttingProxy {
public:
    enum class Cut { RunHook, Reset };

    // `cutAfter`: bytes of the server's side (headers and body) relayed before
    // the cut; SIZE_MAX relays everything.
    CuttingProxy(int serverPort, std::size_t cutAfter, Cut cut, std::function<void()> hook = {});
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int port() const { return port_; }
    // Bytes of the server's side relayed to the client so far, over every connection.
    std::size_t relayed() const { return relayed_; }
    // Bytes relayed on the connection that was cut (0 before any cut).
    std::size_t relayedOnCut() const { return relayedOnCut_; }
    bool hasCut() const { return hasCut_; }

private:
    void run();
    void relay(int client);

    int serverPort_;
    std::size_t cutAfter_;
    Cut cut_;
    std::function<void()> hook_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> relayed_{0};
    std::atomic<std::size_t> relayedOnCut_{0};
    std::atomic<bool> hasCut_{false};
    std::thread thread_;
    std::vector<std::thread> relays_;  // one per client connection
};
