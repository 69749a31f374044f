// Turns the JSON form of a data-set list back into the list.
#pragma once

#include "TFDJSONDataSets.h"

#include <memory>
#include <nlohmann/json.hpp>

class TJSONUnMarshal {
public:
    // Decodes every payload of the list; members whose value is not a JSON string
    // are skipped. A value that is not a list, or a damaged payload, raises wire::WireError.
    std::unique_ptr<TFDJSONDataSets> UnMarshal(const nlohmann::ordered_json& value) const;
};
