// The data sets decoded from a reply's payloads while it arrived. They travel
// beside the reply's JSON value, in which each payload string was replaced by
// its reference here (the decimal text of its position).
#pragma once

#include "DataSet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rest {

class DecodedDataSets {
public:
    // Keeps the data set; returns its reference.
    std::string add(wire::DataSet dataSet);
    // Hands over the data set a reference names; each is taken once. Raises
    // wire::WireError for a reference that names none or one already taken.
    wire::DataSet take(std::string_view reference);
    std::size_t size() const { return dataSets_.size(); }

private:
    std::vector<wire::DataSet> dataSets_;
    std::vector<bool> taken_;
};

}  // namespace rest
