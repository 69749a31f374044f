// A small pseudo-random generator (splitmix64) whose output depends on the
// seed alone, on every platform and standard library, so that demo data and
// test fixtures come out byte for byte the same for the same seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server::demo {

class DeterministicRandom {
public:
    explicit DeterministicRandom(std::uint64_t seed) : state_(seed) {}

    // An independent stream for a numbered part of the data (a company, a month).
    DeterministicRandom fork(std::uint64_t stream) const;

    std::uint64_t next();
    // A whole number from `low` to `high`, both included.
    std::int64_t between(std::int64_t low, std::int64_t high);
    bool chance(int percent) { return between(1, 100) <= percent; }
    std::string digits(int count);
    // Base64 text of `byteCount` random bytes, padded as an encoder pads it.
    std::string base64(int byteCount);
    std::string hex(int count);

    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(items.size()) - 1))];
    }

private:
    std::uint64_t state_;
};

}  // namespace server::demo
