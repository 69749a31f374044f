// Parsing of what a request carries: the percent-encoded SQL segment, the REST
// path, the session id in Pragma, and the server's command line.
#include "HttpError.h"
#include "PercentDecoding.h"
#include "RestTarget.h"
#include "ServerOptions.h"
#include "SessionRegistry.h"

#include <gtest/gtest.h>

using namespace server;

namespace {

struct DecodeCase {
    const char* encoded;
    const char* decoded;
};

// Lets gtest show the encoded input when a case fails.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.encoded; }

class SegmentDecoding : public testing::TestWithParam<DecodeCase> {};

TEST_P(SegmentDecoding, DecodesEscapesAndKeepsLiteralBytes) {
    EXPECT_EQ(decodePathSegment(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentDecoding,
    testing::Values(DecodeCase{"SELECT%20*%20FROM%20M00", "SELECT * FROM M00"},
                    DecodeCase{"a%2Fb%2fc", "a/b/c"},            // slash, either case of hex digits
                    DecodeCase{"100%25", "100%"},                // an escaped percent sign stays one
                    DecodeCase{"%2525", "%25"},                  // decoded once only
                    DecodeCase{"x%2Ey", "x.y"},
                    DecodeCase{"S%C3%A3o", "S\xC3\xA3o"},        // UTF-8 of ã
                    DecodeCase{"'d''%C3%A1gua'", "'d''\xC3\xA1gua'"},
                    DecodeCase{"a+b", "a+b"},                    // a plus sign is not a blank in a path
                    DecodeCase{"COUNT(*),=", "COUNT(*),="},
                    DecodeCase{"", ""}));

class MalformedSegment : public testing::TestWithParam<const char*> {};

// Every refusal must be an HttpError with status 400 and a non-empty message.
TEST_P(MalformedSegment, IsRefusedWithStatus400) {
    try {
        decodePathSegment(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_FALSE(std::string(error.what()).empty());
    }
}

// "%%41" fails because the first escape is followed by "%4". "%20%x" shows that a valid escape
// earlier in the segment does not save it.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedSegment,
                         testing::Values("%", "abc%", "%2", "%G0", "%0G", "%%41", "%20%x",
                                         "%C3",           // truncated UTF-8 sequence
                                         "%C3%28",        // bad continuation byte
                                         "%C0%AF",        // overlong form of "/"
                                         "%ED%A0%80",     // UTF-16 surrogate
                                         "%F4%90%80%80",  // above U+10FFFF
                                         "%FF",
                                         "SELECT%00x"));  // NUL

// The input holds one sequence each of one, two, three and four bytes; a lone continuation byte is
// refused.
TEST(WellFormedUtf8, AcceptsEveryLengthOfSequence) {
    EXPECT_TRUE(isWellFormedUtf8("a\xC3\xA3\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_FALSE(isWellFormedUtf8("\x80"));
}

// Parameters are expected still percent-encoded; decoding them is a separate step.
struct TargetCase {
    const char* target;
    const char* className;
    const char* method;
    std::vector<std::string> parameters;
};

void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.target; }

class RestTargets : public testing::TestWithParam<TargetCase> {};

TEST_P(RestTargets, SplitIntoClassMethodAndRawParameters) {
    const RestCall call = parseRestTarget(GetParam().target);
    EXPECT_EQ(call.className, GetParam().className);
    EXPECT_EQ(call.methodName, GetParam().method);
    EXPECT_EQ(call.parameters, GetParam().parameters);
}

// A trailing slash adds no parameter, but "//" yields one empty parameter. The query string is
// dropped, and the method name stays encoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestTargets,
    testing::Values(
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/SELECT%20*%20FROM%20M00/", "TServerMethods1",
                   "SelectCloud", {"SELECT%20*%20FROM%20M00"}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/a%2Fb/", "TServerMethods1", "SelectCloud", {"a%2Fb"}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/x", "TServerMethods1", "SelectCloud", {"x"}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/", "TServerMethods1", "SelectCloud", {}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud//", "TServerMethods1", "SelectCloud", {""}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/a/b/", "TServerMethods1", "SelectCloud", {"a", "b"}},
        TargetCase{"/datasnap/rest/TServerMethods1/SelectCloud/q/?filter=1", "TServerMethods1", "SelectCloud", {"q"}},
        TargetCase{"/datasnap/rest/TServerMethods1/%22UpdateImagem%22/", "TServerMethods1", "%22UpdateImagem%22", {}}));

class ForeignTargets : public testing::TestWithParam<const char*> {};

TEST_P(ForeignTargets, AreNotFound) {
    try {
        parseRestTarget(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status(), 404);
    }
}

// Everything that is not /datasnap/rest/<class>/<method>/ gets 404. This includes an empty class
// name, a missing leading slash and the prefix in capitals.
INSTANTIATE_TEST_SUITE_P(Cases, ForeignTargets,
                         testing::Values("/", "", "*", "/datasnap/rest/", "/datasnap/rest/TServerMethods1",
                                         "/datasnap/rest/TServerMethods1/", "/datasnap/rest//SelectCloud/x/",
                                         "/datasnap/cache/TServerMethods1/SelectCloud/x/", "/DATASNAP/rest/a/b/",
                                         "datasnap/rest/TServerMethods1/SelectCloud/x/", "/index.html"));

// A 20-minute lifetime shows as dssessionexpires=1200000, that is in milliseconds.
TEST(SessionRegistry, IssuesAnIdAndKeepsItWhileTheClientSendsItBack) {
    SessionRegistry sessions(std::chrono::minutes(20), 10);
    const auto now = SessionRegistry::Clock::now();
    const std::string first = sessions.pragmaForReply("", now);
    ASSERT_EQ(first.rfind("dssession=", 0), 0u);
    EXPECT_NE(first.find(",dssessionexpires=1200000"), std::string::npos);
    const std::string id = SessionRegistry::sessionIdOf(first);
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(id.find(','), std::string::npos);

    EXPECT_EQ(SessionRegistry::sessionIdOf(sessions.pragmaForReply("dssession=" + id, now)), id);
    EXPECT_EQ(SessionRegistry::sessionIdOf(sessions.pragmaForReply("no-cache, dssession=" + id + ",x", now)), id);
    EXPECT_NE(SessionRegistry::sessionIdOf(sessions.pragmaForReply("", now)), id);
    // An id the registry never issued is replaced by a fresh one.
    EXPECT_NE(SessionRegistry::sessionIdOf(sessions.pragmaForReply("dssession=unknown", now)), "unknown");
}

// With a 60-second lifetime, 61 seconds later the old id is replaced. Fifty new sessions must
// still leave at most 3 entries.
TEST(SessionRegistry, ReplacesAnExpiredSessionAndStaysBounded) {
    SessionRegistry sessions(std::chrono::seconds(60), 3);
    auto now = SessionRegistry::Clock::now();
    const std::string id = SessionRegistry::sessionIdOf(sessions.pragmaForReply("", now));
    now += std::chrono::seconds(61);
    EXPECT_NE(SessionRegistry::sessionIdOf(sessions.pragmaForReply("dssession=" + id, now)), id);
    for (int i = 0; i < 50; ++i) sessions.pragmaForReply("", now);
    EXPECT_LE(sessions.size(), 3u);
}

struct OptionsCase {
    std::vector<std::string> arguments;
    bool valid;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    for (const auto& argument : c.arguments) *os << argument << ' ';
}

class CommandLines : public testing::TestWithParam<OptionsCase> {};

TEST_P(CommandLines, AreAcceptedOrRefusedWithAMessage) {
    if (GetParam().valid) {
        // A valid line need only parse; an invalid one must throw UsageError rather than some
        // other exception.
        EXPECT_NO_THROW(ServerOptions::parse(GetParam().arguments));
    } else {
        EXPECT_THROW(ServerOptions::parse(GetParam().arguments), UsageError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLines,
    testing::Values(OptionsCase{{"--db", "x.sqlite"}, true},
                    OptionsCase{{"--db", "x.sqlite", "--port", "0", "--bind", "0.0.0.0"}, true},
                    OptionsCase{{"--make-demo-db", "d.sqlite", "--companies", "3", "--docs-per-month", "10", "--seed", "9"}, true},
                    OptionsCase{{"--db", "x.sqlite", "--max-connections", "10000"}, true},
                    OptionsCase{{"--help"}, true},
                    OptionsCase{{}, false},                                    // nothing to serve
                    OptionsCase{{"--db"}, false},                              // value missing
                    OptionsCase{{"--db", "x", "--port", "65536"}, false},
                    OptionsCase{{"--db", "x", "--port", "-1"}, false},
                    OptionsCase{{"--db", "x", "--port", "80a"}, false},
                    OptionsCase{{"--db", "x", "--verbose", "1"}, false},
                    OptionsCase{{"--db", "x", "--companies", "3"}, false},     // demo options without --make-demo-db
                    OptionsCase{{"--make-demo-db", "d", "--db", "x"}, false},
                    OptionsCase{{"--make-demo-db", "d", "--companies", "0"}, false},
                    OptionsCase{{"--make-demo-db", "d", "--docs-per-month", "x"}, false},
                    OptionsCase{{"--db", "x", "--max-connections", "0"}, false},
                    OptionsCase{{"--make-demo-db", "d", "--max-connections", "5"}, false}));

TEST(CommandLines, TakeDefaultsAndGivenValues) {
    const ServerOptions defaults = ServerOptions::parse({"--db", "cloud.sqlite"});
    EXPECT_EQ(defaults.bindAddress, "127.0.0.1");
    EXPECT_EQ(defaults.port, 8080);
    EXPECT_EQ(defaults.databasePath, "cloud.sqlite");
    EXPECT_EQ(defaults.maxConnections, 4096u);
    // The seed accepts the largest unsigned 64-bit value, 18446744073709551615, while companies
    // stays unset unless given.
    const ServerOptions demo = ServerOptions::parse({"--make-demo-db", "d.sqlite", "--seed", "18446744073709551615"});
    EXPECT_EQ(demo.demoDatabasePath, "d.sqlite");
    EXPECT_EQ(demo.seed, 18446744073709551615ull);
    EXPECT_FALSE(demo.companies.has_value());
}

}  // namespace
