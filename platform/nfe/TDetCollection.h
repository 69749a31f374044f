// The items of one NF-e document in the order of its "det" elements.
#pragma once

#include <memory>
#include <vector>

#include "TDetCollectionItem.h"

class TDetCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Index from 0; raises Exception outside the collection.
    TDetCollectionItem& Items(int index);
    const TDetCollectionItem& Items(int index) const;
    // Appends an empty item and returns it.
    TDetCollectionItem& New();
    void Clear() { items_.clear(); }

private:
    // Items keep their address while the collection grows.
    std::vector<std::unique_ptr<TDetCollectionItem>> items_;
};
