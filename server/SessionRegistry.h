// Session ids of the DataSnap REST protocol. A reply carries
//   Pragma: dssession=<id>,dssessionexpires=<milliseconds>
// and a client that sends "Pragma: dssession=<id>" back keeps its id while the
// session is alive. Sessions hold no state of their own; they expire after an
// idle time, and the registry keeps at most a bounded number of them.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

class SessionRegistry {
public:
    using Clock = std::chrono::steady_clock;

    explicit SessionRegistry(std::chrono::milliseconds idleLifetime = std::chrono::minutes(20),
                             std::size_t maxSessions = 100000);

    // Takes the value of the request's Pragma header (may be empty) and returns
    // the value of the reply's Pragma header: the same id when the request names
    // a live session, otherwise a new one.
    std::string pragmaForReply(std::string_view requestPragma, Clock::time_point now = Clock::now());

    std::size_t size() const;

    // The session id inside a Pragma value ("dssession=<id>" up to the next ","), or empty.
    static std::string sessionIdOf(std::string_view pragma);

private:
    std::string newId();
    void makeRoom(Clock::time_point now);

    const std::chrono::milliseconds idleLifetime_;
    const std::size_t maxSessions_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Clock::time_point> lastUse_;
    std::mt19937_64 random_;
};

}  // namespace server
