/*
 * Reads any row object through the variant with std::visit; both accessors throw std::out_of_range
 * for a bad index through at().
 */
#include "TItemAppearance.h"

const TCommonObjectAppearance& TItemAppearance::Common(std::size_t index) const {
    return std::visit([](const auto& object) -> const TCommonObjectAppearance& { return object; },
                      objects_.at(index));
}

bool TItemAppearance::IsButton(std::size_t index) const {
    return std::holds_alternative<TTextButtonObjectAppearance>(objects_.at(index));
}
