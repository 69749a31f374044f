/*
 * Owns items through pointers, so references returned by New or Items stay valid while the
 * collection grows.
 */
#include "TDetCollection.h"

#include "SysUtils.h"

TDetCollectionItem& TDetCollection::Items(int index) {
    // The non-const overload reuses the const one, so both share one bounds check.
    return const_cast<TDetCollectionItem&>(static_cast<const TDetCollection*>(this)->Items(index));
}

const TDetCollectionItem& TDetCollection::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *items_[static_cast<size_t>(index)];
}

TDetCollectionItem& TDetCollection::New() {
    items_.push_back(std::make_unique<TDetCollectionItem>());
    return *items_.back();
}
