/*
 * Data sets are stored in a vector. A reference is the decimal index into it, and a parallel
 * taken_ flag per slot allows a single hand-over.
 */
#include "DecodedDataSets.h"

#include <charconv>

namespace rest {

std::string DecodedDataSets::add(wire::DataSet dataSet) {
    dataSets_.push_back(std::move(dataSet));
    taken_.push_back(false);
    // The first data set added gets "0", the next "1".
    return std::to_string(dataSets_.size() - 1);
}

wire::DataSet DecodedDataSets::take(std::string_view reference) {
    std::size_t index = 0;
    // The whole reference must be digits: "", "2a" and "-1" fail, as does an index past the end.
    const auto [end, error] = std::from_chars(reference.data(), reference.data() + reference.size(), index);
    if (error != std::errc() || end != reference.data() + reference.size() || index >= dataSets_.size())
        throw wire::WireError("no decoded data set for reference \"" + std::string(reference) + "\"");
    if (taken_[index]) throw wire::WireError("decoded data set " + std::string(reference) + " was already taken");
    taken_[index] = true;
    // The moved-from data set stays in its slot; the flag is what blocks a second take.
    return std::move(dataSets_[index]);
}

}  // namespace rest
