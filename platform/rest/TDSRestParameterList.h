// The parameters of a command in ordinal order.
#pragma once

#include "TDSRestParameter.h"

#include <vector>

class TDSRestParameterList {
public:
    int Count() const { return static_cast<int>(parameters_.size()); }
    // Raises Exception for a position the list does not hold.
    TDSRestParameter& operator[](int index);
    const TDSRestParameter& operator[](int index) const;

    void Clear() { parameters_.clear(); }
    void Add(TDSRestParameter parameter) { parameters_.push_back(std::move(parameter)); }

    auto begin() { return parameters_.begin(); }
    auto end() { return parameters_.end(); }
    auto begin() const { return parameters_.begin(); }
    auto end() const { return parameters_.end(); }

private:
    std::vector<TDSRestParameter> parameters_;
};
