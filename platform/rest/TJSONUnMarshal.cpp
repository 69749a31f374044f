/*
 * Rebuilds a data-set list from reply JSON in one of two ways. Without decoded data sets the wire
 * codec decodes the whole value. Otherwise the list's shape is checked here, and each data set is
 * taken out of DecodedDataSets by the reference string the JSON holds, then renamed to the key it
 * is listed under.
 */
#include "TJSONUnMarshal.h"

#include "WireCodec.h"

namespace {

using Json = nlohmann::ordered_json;

// A member that is absent or of another JSON type raises WireError, naming the member.
const Json& objectMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_object())
        throw wire::WireError(std::string("data-set list: \"") + name + "\" is missing or not an object");
    return *found;
}

// The list's data sets, each taken from what the reply's payloads decoded to.
std::vector<wire::DataSet> takeDecoded(const Json& list, rest::DecodedDataSets& decoded) {
    if (!list.is_object()) throw wire::WireError("data-set list: not a JSON object");
    const auto type = list.find("type");
    // The type must be a string equal to kDataSetListType exactly; any other value, or none,
    // raises.
    if (type == list.end() || !type->is_string() || type->get_ref<const std::string&>() != wire::kDataSetListType)
        throw wire::WireError(std::string("data-set list: \"type\" is not ") + wire::kDataSetListType);
    std::vector<wire::DataSet> dataSets;
    // The expected shape is {"type":…, "fields":{"FDataSets":{name: reference, …}}}; ordered_json
    // keeps the members' order, so the list follows the JSON.
    for (const auto& [name, reference] : objectMember(objectMember(list, "fields"), "FDataSets").items()) {
        if (!reference.is_string()) continue;
        dataSets.push_back(decoded.take(reference.get_ref<const std::string&>()));
        dataSets.back().name = name;
    }
    return dataSets;
}

}  // namespace

std::unique_ptr<TFDJSONDataSets> TJSONUnMarshal::UnMarshal(const nlohmann::ordered_json& value,
                                                           rest::DecodedDataSets* decoded) const {
    if (decoded) return std::make_unique<TFDJSONDataSets>(takeDecoded(value, *decoded));
    return std::make_unique<TFDJSONDataSets>(wire::dataSetListFromJson(value));
}
