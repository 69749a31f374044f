#include "TJSONUnMarshal.h"

#include "WireCodec.h"

std::unique_ptr<TFDJSONDataSets> TJSONUnMarshal::UnMarshal(const nlohmann::ordered_json& value) const {
    return std::make_unique<TFDJSONDataSets>(wire::dataSetListFromJson(value));
}
