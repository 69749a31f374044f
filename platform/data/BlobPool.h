// Byte values already held by a table, found by their content, so that an
// equal value received again shares their bytes instead of holding a copy.
// Sharing is invisible: a value written later gets bytes of its own.
#pragma once

#include <QByteArray>
#include <cstddef>
#include <string_view>
#include <unordered_map>

class BlobPool {
public:
    void add(const QByteArray& bytes);
    // A held value equal to `bytes`, or null.
    const QByteArray* find(std::string_view bytes) const;
    bool empty() const { return byHash_.empty(); }

private:
    static constexpr int kMaxCompared = 8;
    static std::size_t hashOf(std::string_view bytes);

    std::unordered_multimap<std::size_t, QByteArray> byHash_;
};
