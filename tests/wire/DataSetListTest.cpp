// The JSON data-set list: its exact shape, order, skipped members and the
// shapes and payloads it refuses.
#include "SampleDataSets.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace wire {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// Returns a copy of ds under the given name; the list takes each data set's member name from this
// field.
DataSet named(DataSet ds, std::string name) {
    ds.name = std::move(name);
    return ds;
}

TEST(DataSetList, WritesTheListObjectInThisShape) {
    const DataSet ds = named(test::small(), "memTable_Usuarios");
    const Json list = dataSetListToJson({ds});
    // ordered_json keeps members in insertion order, so dump() gives this text byte for byte. It
    // holds a fixed type and id, then one string member per data set whose value is its payload.
    EXPECT_EQ(list.dump(), R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{)"
                           R"("memTable_Usuarios":")" +
                               encodePayload(ds) + R"("}}})");
    // An empty list still writes an empty FDataSets object.
    EXPECT_EQ(dataSetListToJson({}).dump(),
              R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{}}})");
}

TEST(DataSetList, KeepsListOrderAndTakesNamesFromMembers) {
    // Names out of alphabetical order, so a sorting map would show.
    const std::vector<DataSet> dataSets = {named(test::small(), "zeta"), named(test::everyKind(), "alpha"),
                                           named(DataSet{}, ""), named(test::small(), "Mé")};
    // Going through dump and parse shows that the order survives the text itself. The comparison
    // includes the names, among them an empty name and a non-ASCII one.
    const Json text = Json::parse(dataSetListToJson(dataSets).dump());
    EXPECT_EQ(dataSetListFromJson(text), dataSets);
}

TEST(DataSetList, RefusesNamesItCannotWrite) {
    // One JSON object cannot hold two members with the same name, so the writer refuses the pair.
    EXPECT_THAT([] { dataSetListToJson({named(test::small(), "A"), named(DataSet{}, "A")}); },
                ::testing::ThrowsMessage<WireError>(HasSubstr("two data sets named \"A\"")));
    // A name that is not UTF-8 would make the JSON text unwritable.
    EXPECT_THAT([] { dataSetListToJson({named(DataSet{}, "Jo\xe3o")}); },
                ::testing::ThrowsMessage<WireError>(HasSubstr("not valid UTF-8")));
}

TEST(DataSetList, SkipsMembersThatAreNotStrings) {
    const std::string payload = encodePayload(test::small());
    Json list = dataSetListToJson({});
    Json& members = list["fields"]["FDataSets"];
    members["number"] = 5;
    members["first"] = payload;
    members["null"] = nullptr;
    members["object"] = Json::object({{"x", payload}});
    members["array"] = Json::array({payload});
    members["second"] = payload;
    members["bool"] = true;
    // The reader skips the number, null, object, array and bool members, and keeps first before
    // second as they were inserted.
    const std::vector<DataSet> dataSets = dataSetListFromJson(list);
    EXPECT_EQ(dataSets, (std::vector<DataSet>{named(test::small(), "first"), named(test::small(), "second")}));
}

TEST(DataSetList, IgnoresTheIdAndOtherMembers) {
    Json list = dataSetListToJson({named(test::small(), "A")});
    // The reader checks neither the id nor members it does not know.
    list["id"] = 42;
    list["extra"] = "x";
    list["fields"]["other"] = 1;
    EXPECT_EQ(dataSetListFromJson(list).size(), 1u);
}

TEST(DataSetList, RefusesOtherShapes) {
    // The checks run in this order: the value is an object; type exists, is a string and names the
    // expected class; fields exists and is an object; FDataSets exists and is an object.
    const char* const cases[][2] = {
        {R"(null)", "not a JSON object"},
        {R"([])", "not a JSON object"},
        {R"("text")", "not a JSON object"},
        {R"({})", "no member \"type\""},
        {R"({"type":1,"fields":{"FDataSets":{}}})", "\"type\" is not a string"},
        {R"({"type":"Data.DBXJSON.TJSONObject","fields":{"FDataSets":{}}})", "\"type\" is not Data."},
        {R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets"})", "no member \"fields\""},
        {R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","fields":[]})", "\"fields\" is not an object"},
        {R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","fields":{}})", "no member \"FDataSets\""},
        {R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","fields":{"FDataSets":"x"}})",
         "\"FDataSets\" is not an object"},
        {R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","fields":{"FDataSets":[]}})",
         "\"FDataSets\" is not an object"},
    };
    for (const auto& [text, message] : cases) {
        try {
            dataSetListFromJson(Json::parse(text));
            ADD_FAILURE() << "read " << text;
        } catch (const WireError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << text;
        }
    }
}

TEST(DataSetList, NamesTheDataSetWhosePayloadIsDamaged) {
    Json list = dataSetListToJson({named(test::small(), "good")});
    // This payload passes Base64 but fails at zlib. The error is prefixed with the member's name
    // so the damaged data set can be found.
    list["fields"]["FDataSets"]["broken"] = "AAAA";
    EXPECT_THAT([&] { dataSetListFromJson(list); },
                ::testing::ThrowsMessage<WireError>(HasSubstr("data set \"broken\": bad zlib stream")));
}

}  // namespace
}  // namespace wire
