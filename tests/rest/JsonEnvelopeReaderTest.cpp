// The incremental reader of reply bodies: which strings are payloads, JSON
// escapes inside them, refusals, bounds, and the same result however the body
// is split into pieces.
#include "EJSONParseException.h"
#include "ENetHTTPClientException.h"
#include "JsonEnvelopeReader.h"
#include "ReplyPayloadDecoder.h"
#include "WireCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using rest::JsonEnvelopeReader;
using ::testing::HasSubstr;

namespace {

// Keeps each payload whole, as "name=text", and stands "#n" in for it.
class RecordingSink : public rest::PayloadStringSink {
public:
    // beginPayload opens an entry "name=", and payloadText appends each decoded piece to the last
    // entry. endPayload returns "#n", where n is the entry's index, and the reader puts that in
    // the value in place of the string.
    void beginPayload(std::string_view name) override { payloads.push_back(std::string(name) + "="); }
    void payloadText(std::string_view text) override { payloads.back() += text; }
    std::string endPayload() override { return "#" + std::to_string(payloads.size() - 1); }

    std::vector<std::string> payloads;
};

// Compared whole, so a split test must match both the value text (or error message) and every
// payload.
struct Outcome {
    std::string value;  // the JSON value's text, "<blank>", or "error: <message>"
    std::vector<std::string> payloads;

    bool operator==(const Outcome&) const = default;
};

// Reads the body cut into the given pieces (positions where a new piece starts).
Outcome read(const std::string& body, const std::vector<std::size_t>& cuts, std::size_t bound = 1 << 20) {
    RecordingSink sink;
    JsonEnvelopeReader reader(bound, &sink);
    Outcome outcome;
    try {
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            reader.feed(std::string_view(body).substr(from, cut - from));
            from = cut;
        }
        reader.feed(std::string_view(body).substr(from));
        const std::optional<nlohmann::ordered_json> value = reader.finish();
        outcome.value = value ? value->dump() : "<blank>";
    } catch (const Exception& error) {
        outcome.value = "error: " + error.Message().toStdString();
    }
    outcome.payloads = std::move(sink.payloads);
    return outcome;
}

Outcome read(const std::string& body) { return read(body, {}); }

// Cuts at 1 to size - 1 feed one byte at a time; a body of zero or one byte gives no cut.
std::vector<std::size_t> everyByte(const std::string& body) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < body.size(); ++i) cuts.push_back(i);
    return cuts;
}

// Puts the members inside result[0].fields.FDataSets, the only place the tests expect payloads.
std::string listReply(const std::string& members) {
    return R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{)" +
           members + "}}}]}";
}

// The result element listReply builds, after its single payload "R" was replaced by the sink's
// "#0".
const std::string kEnvelope = R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"R":"#0"}}})";

}  // namespace

// Payloads are the string members of the FDataSets object under "fields" in any element of the
// top-level "result" array, with member names compared after their escapes are decoded. Numbers
// there are skipped; a nested object or array under FDataSets, FDataSets outside "result", or a
// "result" that is not an array gives no payloads.
TEST(JsonEnvelopeReader, OnlyTheMembersOfFDataSetsInsideTheResultArePayloads) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> payloads;
    };
    const Case cases[] = {
        {"one data set", listReply(R"("Resultado":"QUJD")"), {"Resultado=QUJD"}},
        {"two data sets, a number skipped", listReply(R"("a":"eA==","n":5,"b":"eQ==")"), {"a=eA==", "b=eQ=="}},
        {"the second result element",
         R"({"result":[true,{"fields":{"FDataSets":{"x":"QQ=="}}}]})", {"x=QQ=="}},
        {"a member name written with escapes", R"({"result":[{"f\u0069elds":{"FData\u0053ets":{"R":"QQ=="}}}]})",
         {"R=QQ=="}},
        {"strings elsewhere stay", R"({"result":["text",{"fields":{"other":"QQ==","FDataSets":{"R":{"deep":"x"}}}}]})",
         {}},
        {"FDataSets outside the result", R"({"fields":{"FDataSets":{"R":"QQ=="}}})", {}},
        {"the result not an array", R"({"result":{"fields":{"FDataSets":{"R":"QQ=="}}}})", {}},
        {"a string inside an array of FDataSets", R"({"result":[{"fields":{"FDataSets":["QQ=="]}}]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = read(c.body);
        EXPECT_THAT(outcome.value, ::testing::Not(HasSubstr("error")));
        EXPECT_EQ(outcome.payloads, c.payloads);
    }
    EXPECT_EQ(read(listReply(R"("R":"QUJD")")).value, R"({"result":[)" + kEnvelope + "]}")
        << "the payload's reference stands in the value";
}

TEST(JsonEnvelopeReader, EscapesInsideAPayloadAreDecodedBeforeItIsHandedOn) {
    const Outcome outcome = read(listReply(R"("R":"ab\/c\u0064\u00e9\ud83d\ude00\"\\\n")"));
    ASSERT_EQ(outcome.payloads.size(), 1u);
    EXPECT_EQ(outcome.payloads[0], "R=ab/cd\xC3\xA9\xF0\x9F\x98\x80\"\\\n");
}

// Each body must give the same Outcome fed whole, byte by byte, and cut once at every position.
// The bodies cover blanks around tokens, escapes in member names, leading bytes before the value,
// a body of blanks only, and a body that ends inside an escape, where the error must be the same
// too.
TEST(JsonEnvelopeReader, TheSameResultHoweverTheBodyIsSplit) {
    const std::string bodies[] = {
        listReply(R"("Resultado":"QU\/JD\u0041==","b":"eQ==")"),
        R"(  {"result" : [ 1.5e3 , null, true , "t\"x\u00e9" , {"fields":{"FDataSets":{"a\"b":"\ud83d\ude00"}}} ] } )",
        R"({"result":[{"fields":{"FDataSets":{"R":"QQ==\)",  // cut inside an escape: an error either way
        "\xEF\xBB\xBF{\"result\":[42]}",
        "  \r\n ",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const Outcome whole = read(body);
        EXPECT_EQ(read(body, everyByte(body)), whole) << "byte by byte";
        for (std::size_t cut = 1; cut < body.size(); ++cut) EXPECT_EQ(read(body, {cut}), whole) << "cut at " << cut;
    }
}

// Every case must throw EJSONParseException, whether from feed or from finish; 100000 nested
// arrays are refused rather than read.
TEST(JsonEnvelopeReader, BodiesThatAreNotJsonAreRefused) {
    const std::pair<const char*, std::string> cases[] = {
        {"markup", "<html>"},
        {"ends inside the value", R"({"result":[)"},
        {"ends inside a payload", listReply(R"("R":"QUJD)").substr(0, 90)},
        {"text after the value", R"({"result":[]} x)"},
        {"two values", "1 2"},
        {"a control character in a payload", listReply("\"R\":\"QU\nJD\"")},
        {"a bad escape in a payload", listReply(R"("R":"QU\xJD")")},
        {"a lone high surrogate in a payload", listReply(R"("R":"\ud83dA")")},
        {"a lone low surrogate in a payload", listReply(R"("R":"\ude00")")},
        {"a short \\u escape in a payload", listReply(R"("R":"\u00G1")")},
        {"a missing colon", R"({"result" [1]})"},
        {"a trailing comma", R"({"result":[1,]})"},
        {"a closing bracket of the wrong kind", R"({"result":[1}})"},
        {"a member name not a string", R"({result:[1]})"},
        {"invalid UTF-8 outside payloads", "{\"result\":[\"\xC3\"]}"},
        {"a bad number", R"({"result":[01]})"},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']')},
    };
    for (const auto& [what, body] : cases) {
        SCOPED_TRACE(what);
        RecordingSink sink;
        JsonEnvelopeReader reader(1 << 20, &sink);
        EXPECT_THROW(
            {
                reader.feed(body);
                reader.finish();
            },
            EJSONParseException);
    }
}

// A body of blanks only makes finish() return no value instead of throwing; its 4 bytes stay
// inside the bound of 16.
TEST(JsonEnvelopeReader, BlankBodyHasNoValue) {
    RecordingSink sink;
    JsonEnvelopeReader reader(16, &sink);
    reader.feed(" \r\n\t");
    EXPECT_FALSE(reader.finish().has_value());
}

// A payload of 1 << 20 bytes passes a bound of 256. A 300-byte ordinary string fails during feed
// with ENetHTTPClientException, not a parse error, and 1000 blanks fail the same way.
TEST(JsonEnvelopeReader, OnlyTheTextOutsidePayloadsCountsAgainstTheBound) {
    const std::string payload(1 << 20, 'Q');
    EXPECT_EQ(read(listReply("\"R\":\"" + payload + "\""), {}, 256).payloads.size(), 1u)
        << "a payload of a megabyte passes a bound of 256 bytes";
    const std::string big = R"({"result":[")" + std::string(300, 'x') + R"("]})";
    RecordingSink sink;
    JsonEnvelopeReader reader(256, &sink);
    try {
        reader.feed(big);
        ADD_FAILURE() << "no exception";
    } catch (const ENetHTTPClientException& error) {
        EXPECT_THAT(error.Message().toStdString(), HasSubstr("larger than 256 bytes"));
    }
    JsonEnvelopeReader blanks(256, &sink);
    EXPECT_THROW(blanks.feed(std::string(1000, ' ')), ENetHTTPClientException) << "blanks count too";
}

TEST(JsonEnvelopeReader, WithoutASinkPayloadsStayText) {
    // With no sink, payload strings stay in the value, their escapes decoded: "QU\/JD" comes out
    // as "QU/JD".
    JsonEnvelopeReader reader(1 << 20, nullptr);
    reader.feed(listReply(R"("R":"QU\/JD")"));
    const auto value = reader.finish();
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ((*value)["result"][0]["fields"]["FDataSets"]["R"], "QU/JD");
}

// The real decoder behind the reader: a payload split anywhere decodes alike.
TEST(ReplyPayloadDecoder, APayloadSplitAtEveryByteDecodesToTheSameDataSet) {
    // Twenty rows of an Int32 and a Blob whose length grows by 7 bytes per row, so the payload
    // spans many reads.
    wire::DataSet sent;
    sent.columns = {{"N", wire::ColumnKind::Int32, 0, 0}, {"X", wire::ColumnKind::Blob, 0, 0}};
    for (int i = 0; i < 20; ++i) sent.rows.push_back({std::int64_t{i}, std::string(i * 7, char('a' + i))});
    std::string payload = wire::encodePayload(sent);
    // Every "/" written as the JSON escape "\/", as some servers do.
    std::string escaped;
    for (const char c : payload) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    const std::string body = listReply("\"Resultado\":\"" + escaped + "\"");
    sent.name = "Resultado";
    // Cut 0 stands for feeding one byte at a time; every other cut splits the body into two
    // pieces. The decoder's reference for its first payload is "0", and take("0") must give back
    // the data set as sent, named after its member. The ASSERTs stop at the first cut that
    // differs.
    for (std::size_t cut = 0; cut <= body.size(); ++cut) {
        rest::ReplyPayloadDecoder decoder(wire::PayloadLimits{});
        JsonEnvelopeReader reader(1 << 20, &decoder);
        if (cut == 0) {
            for (const char c : body) reader.feed(std::string_view(&c, 1));
        } else {
            reader.feed(std::string_view(body).substr(0, cut));
            reader.feed(std::string_view(body).substr(cut));
        }
        ASSERT_EQ(reader.finish()->dump(), R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"Resultado":"0"}}}]})");
        ASSERT_EQ(decoder.decoded()->size(), 1u);
        ASSERT_EQ(decoder.decoded()->take("0"), sent) << "cut at " << cut;
    }
}
