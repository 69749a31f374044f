// How every row of a list view looks: its height and its objects in order.
// Text objects draw the row's named values; text buttons draw a button.
#pragma once

#include <variant>
#include <vector>

#include "TTextButtonObjectAppearance.h"
#include "TTextObjectAppearance.h"

class TItemAppearance {
public:
    using Object = std::variant<TTextObjectAppearance, TTextButtonObjectAppearance>;

    double ItemHeight = 44;

    void Add(const TTextObjectAppearance& object) { objects_.emplace_back(object); }
    void Add(const TTextButtonObjectAppearance& object) { objects_.emplace_back(object); }
    void Clear() { objects_.clear(); }

    const std::vector<Object>& Objects() const { return objects_; }
    // The shared part (name, size, place) of object `index`.
    const TCommonObjectAppearance& Common(std::size_t index) const;
    bool IsButton(std::size_t index) const;

private:
    std::vector<Object> objects_;
};
