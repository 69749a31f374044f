#include "SessionRegistry.h"

#include <algorithm>
#include <cstdio>

namespace server {

SessionRegistry::SessionRegistry(std::chrono::milliseconds idleLifetime, std::size_t maxSessions)
    : idleLifetime_(idleLifetime), maxSessions_(std::max<std::size_t>(maxSessions, 1)), random_(std::random_device{}()) {}

std::string SessionRegistry::sessionIdOf(std::string_view pragma) {
    constexpr std::string_view key = "dssession=";
    // The key includes "=", so "dssessionexpires=" never matches. For example, "dssession=AB.CD ,
    // dssessionexpires=5" yields "AB.CD": trailing blanks are trimmed, leading blanks are kept.
    const std::size_t at = pragma.find(key);
    if (at == std::string_view::npos) return {};
    std::string_view id = pragma.substr(at + key.size());
    id = id.substr(0, id.find(','));
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t')) id.remove_suffix(1);
    return std::string(id);
}

std::string SessionRegistry::pragmaForReply(std::string_view requestPragma, Clock::time_point now) {
    std::string id = sessionIdOf(requestPragma);
    std::lock_guard lock(mutex_);
    auto known = id.empty() ? lastUse_.end() : lastUse_.find(id);
    // A session idle for exactly idleLifetime counts as expired, the same bound makeRoom uses.
    if (known != lastUse_.end() && now - known->second < idleLifetime_) {
        known->second = now;
    } else {
        // The stale entry goes first so that makeRoom does not count it.
        if (known != lastUse_.end()) lastUse_.erase(known);
        makeRoom(now);
        id = newId();
        lastUse_.emplace(id, now);
    }
    return "dssession=" + id + ",dssessionexpires=" + std::to_string(idleLifetime_.count());
}

std::size_t SessionRegistry::size() const {
    std::lock_guard lock(mutex_);
    return lastUse_.size();
}

std::string SessionRegistry::newId() {
    // Ids must not contain "," (the client cuts the id there); hex digits and dots never do.
    char text[48];
    // Two 64-bit draws, each printed as 16 upper-case hex digits, give 33 characters with the dot,
    // within the 48-byte buffer.
    std::snprintf(text, sizeof text, "%016llX.%016llX", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    return text;
}

void SessionRegistry::makeRoom(Clock::time_point now) {
    if (lastUse_.size() < maxSessions_) return;
    std::erase_if(lastUse_, [&](const auto& entry) { return now - entry.second >= idleLifetime_; });
    if (lastUse_.size() < maxSessions_) return;
    // If the map is still full after dropping expired entries, the least recently used entry is
    // evicted, found by a linear scan.
    auto oldest = std::min_element(lastUse_.begin(), lastUse_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    lastUse_.erase(oldest);
}

}  // namespace server
