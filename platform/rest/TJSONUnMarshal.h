// Turns the JSON form of a data-set list back into the list.
#pragma once

#include "DecodedDataSets.h"
#include "TFDJSONDataSets.h"

#include <memory>
#include <nlohmann/json.hpp>

class TJSONUnMarshal {
public:
    // Members of the list whose value is not a JSON string are skipped. Without
    // `decoded` each string is a payload and is decoded here; with it, each
    // string is the reference of a data set decoded while the reply arrived,
    // which is taken from there. A value that is not a list, or a damaged
    // payload, raises wire::WireError.
    std::unique_ptr<TFDJSONDataSets> UnMarshal(const nlohmann::ordered_json& value,
                                               rest::DecodedDataSets* decoded = nullptr) const;
};
