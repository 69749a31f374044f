// The data-set list object:
//   {"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"<name>":"<payload>",...}}}
// Member order is list order, hence ordered_json throughout.
#include "WireCodec.h"

#include "Utf8.h"


namespace wire {

namespace {

constexpr const char* kFields = "fields";
constexpr const char* kDataSets = "FDataSets";

const nlohmann::ordered_json& member(const nlohmann::ordered_json& object, const char* name,
                                     nlohmann::ordered_json::value_t type, const char* typeName) {
    const auto found = object.find(name);
    if (found == object.end()) throw WireError(std::string("data-set list: no member \"") + name + "\"");
    if (found->type() != type)
        throw WireError(std::string("data-set list: member \"") + name + "\" is not " + typeName);
    return *found;
}

}  // namespace

nlohmann::ordered_json dataSetListToJson(const std::vector<DataSet>& dataSets) {
    nlohmann::ordered_json payloads = nlohmann::ordered_json::object();
    for (const DataSet& dataSet : dataSets) {
        // The name becomes a JSON member name, which must be UTF-8 to be written out.
        if (!isValidUtf8(dataSet.name))
            throw WireError("data-set list: a data set name is not valid UTF-8");
        if (payloads.contains(dataSet.name))
            throw WireError("data-set list: two data sets named \"" + dataSet.name + "\"");
        payloads[dataSet.name] = encodePayload(dataSet);
    }
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields[kDataSets] = std::move(payloads);
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    list["type"] = kDataSetListType;
    list["id"] = 1;
    list[kFields] = std::move(fields);
    return list;
}

std::vector<DataSet> dataSetListFromJson(const nlohmann::ordered_json& list) {
    using Type = nlohmann::ordered_json::value_t;
    if (!list.is_object()) throw WireError("data-set list: not a JSON object");
    if (member(list, "type", Type::string, "a string").get_ref<const std::string&>() != kDataSetListType)
        throw WireError("data-set list: \"type\" is not " + std::string(kDataSetListType));
    const auto& payloads = member(member(list, kFields, Type::object, "an object"), kDataSets, Type::object,
                                  "an object");
    std::vector<DataSet> dataSets;
    for (const auto& [name, payload] : payloads.items()) {
        if (!payload.is_string()) continue;
        try {
            dataSets.push_back(decodePayload(payload.get_ref<const std::string&>()));
        } catch (const WireError& e) {
            throw WireError("data set \"" + name + "\": " + e.what());
        }
        dataSets.back().name = name;
    }
    return dataSets;
}

}  // namespace wire
