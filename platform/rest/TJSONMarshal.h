// Turns a data-set list into the JSON form in which it travels.
#pragma once

#include "TFDJSONDataSets.h"

#include <nlohmann/json.hpp>

class TJSONMarshal {
public:
    nlohmann::ordered_json Marshal(const TFDJSONDataSets& list) const;
};
