#include "BlobPool.h"

#include <QHashFunctions>
#include <cstring>

// Documents of one month differ near their start (their keys) and in size:
// the size and three samples (start, middle, end) tell them apart without
// reading them whole; equality is then confirmed byte for byte.
std::size_t BlobPool::hashOf(std::string_view bytes) {
    constexpr std::size_t kSample = 64;
    const std::size_t n = bytes.size();
    if (n <= 3 * kSample) return qHashMulti(0, n, QByteArrayView(bytes.data(), static_cast<qsizetype>(n)));
    const auto sample = [&](std::size_t at) { return QByteArrayView(bytes.data() + at, kSample); };
    return qHashMulti(0, n, sample(0), sample(n / 2 - kSample / 2), sample(n - kSample));
}

void BlobPool::add(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;  // nothing to share
    byHash_.emplace(hashOf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), bytes);
}

const QByteArray* BlobPool::find(std::string_view bytes) const {
    if (bytes.empty() || byHash_.empty()) return nullptr;
    const auto [first, last] = byHash_.equal_range(hashOf(bytes));
    // Bounded: values alike in every sample are compared a few at most, so a
    // month of near-identical documents costs no more than its own bytes.
    int compared = 0;
    for (auto it = first; it != last && compared < kMaxCompared; ++it, ++compared) {
        const QByteArray& held = it->second;
        if (static_cast<std::size_t>(held.size()) == bytes.size() &&
            std::memcmp(held.constData(), bytes.data(), bytes.size()) == 0)
            return &held;
    }
    return nullptr;
}
