#include "BlobPool.h"

#include <QHashFunctions>
#include <cstring>

std::size_t BlobPool::hashOf(std::string_view bytes) {
    return qHash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void BlobPool::add(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;  // nothing to share
    byHash_.emplace(hashOf(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))), bytes);
}

const QByteArray* BlobPool::find(std::string_view bytes) const {
    if (bytes.empty() || byHash_.empty()) return nullptr;
    const auto [first, last] = byHash_.equal_range(hashOf(bytes));
    for (auto it = first; it != last; ++it) {
        const QByteArray& held = it->second;
        if (static_cast<std::size_t>(held.size()) == bytes.size() &&
            std::memcmp(held.constData(), bytes.data(), bytes.size()) == 0)
            return &held;
    }
    return nullptr;
}
