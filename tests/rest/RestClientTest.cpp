// The REST connection and command against a loopback stub: headers, session,
// keep-alive, statuses, replies that are wrong, huge or slow, and no server.
#include "ClientClassesUnit1.h"
#include "EFDDataListError.h"
#include "EJSONParseException.h"
#include "ENetHTTPClientException.h"
#include "RestFixtures.h"
#include "TDSRestProtocolException.h"
#include "TFDJSONDataSetsReader.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

using ::testing::HasSubstr;

namespace {

class RestClient : public StubConnectionTest {
protected:
    // One query the way the program runs it: a proxy per call.
    int selectCount(const QString& sql = QStringLiteral("SELECT * FROM M00")) {
        TServerMethods1Client proxy(&connection);
        return TFDJSONDataSetsReader::GetListCount(proxy.SelectCloud(sql));
    }

    QString echo(const QString& value) {
        TServerMethods1Client proxy(&connection);
        return proxy.EchoString(value);
    }
};

// Checks the first request a fresh connection sends. The reply holds one data set, so the count
// must be 1 before the recorded request is examined.
TEST_F(RestClient, RequestCarriesTheFixedHeadersAndNoSessionAtFirst) {
    script(stub, {{200, resultReply(dataSetListText({companies("M00")}))}});
    EXPECT_EQ(selectCount(), 1);

    const RecordedRequest request = stub.lastRequest();
    EXPECT_EQ(request.method, "GET");
    // The SQL becomes one path segment under the method name. Blanks turn into %20, '*' stays
    // literal as percentEncode leaves it, and the trailing slash closes the parameter list.
    EXPECT_EQ(request.target, "/datasnap/rest/TServerMethods1/SelectCloud/SELECT%20*%20FROM%20M00/");
    EXPECT_EQ(request.header("Accept"), "application/JSON");
    EXPECT_EQ(request.header("Content-Type"), "text/plain;charset=UTF-8");
    // The client sends this header as a fixed text, so it is compared verbatim.
    EXPECT_EQ(request.header("If-Modified-Since"), "Mon, 1 Oct 1990 05:00:00 GMT");
    EXPECT_EQ(request.header("Connection"), "Keep-Alive");
    EXPECT_FALSE(request.hasHeader("Pragma"));
    EXPECT_TRUE(request.body.empty());
}

TEST_F(RestClient, SessionIdIsKeptSentBackAndDroppedAfterAnErrorStatus) {
    script(stub, {
                     {200, resultReply(R"("a")"), {{"Pragma", "dssession=S1,dssessionexpires=1200000"}}},
                     {200, resultReply(R"("b")")},
                     {200, resultReply(R"("c")"), {{"Pragma", "no-cache, dssession=S2"}}},
                     {500, R"({"error":"boom"})", {{"Pragma", "dssession=S3"}}},
                     {200, resultReply(R"("e")")},
                 });
    EXPECT_EQ(connection.SessionID(), QString());
    echo(QStringLiteral("1"));
    EXPECT_EQ(connection.SessionID(), QStringLiteral("S1"));
    echo(QStringLiteral("2"));  // a reply without a session keeps the id
    EXPECT_EQ(connection.SessionID(), QStringLiteral("S1"));
    echo(QStringLiteral("3"));
    EXPECT_EQ(connection.SessionID(), QStringLiteral("S2"));
    // The 500 reply raises, and its S3 is not adopted. The session becomes empty, so an error
    // status drops the old id and ignores any new one.
    EXPECT_THROW(echo(QStringLiteral("4")), TDSRestProtocolException);
    EXPECT_EQ(connection.SessionID(), QString());
    echo(QStringLiteral("5"));

    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 5u);
    // Each request carries the id the connection held when it was sent, taken from the reply
    // before it: none, S1, S1, S2, then none after the error.
    EXPECT_FALSE(requests[0].hasHeader("Pragma"));
    EXPECT_EQ(requests[1].header("Pragma"), "dssession=S1");
    EXPECT_EQ(requests[2].header("Pragma"), "dssession=S1");
    EXPECT_EQ(requests[3].header("Pragma"), "dssession=S2");
    EXPECT_FALSE(requests[4].hasHeader("Pragma"));
}

TEST_F(RestClient, OneConnectionCarriesEveryRequestOfAConnection) {
    script(stub, {{200, resultReply(dataSetListText({companies("M00")}))}});
    // Each of the twelve calls builds its own proxy, yet all of them travel on one TCP connection.
    // Keep-alive reuse is tied to the connection object, not to the proxy.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(selectCount(), 1);
    EXPECT_EQ(stub.requests().size(), 12u);
    EXPECT_EQ(stub.connectionCount(), 1u);

    // A second connection object opens a connection of its own.
    TDSRestConnection other;
    other.setHost(QStringLiteral("127.0.0.1"));
    other.setPort(stub.port());
    TServerMethods1Client proxy(&other);
    proxy.SelectCloud(QStringLiteral("SELECT 1"));
    EXPECT_EQ(stub.connectionCount(), 2u);
}

TEST_F(RestClient, StatusesTwoHundredToTwoHundredTwoAreSuccess) {
    for (const int status : {200, 201, 202}) {
        // The stub is rescripted on each pass, so each status is answered alone.
        script(stub, {{status, resultReply(R"("ok")")}});
        EXPECT_EQ(echo(QStringLiteral("x")), QStringLiteral("ok")) << status;
    }
}

TEST_F(RestClient, OtherStatusesRaiseWithStatusTextAndTheServersReason) {
    struct Case {
        int status;
        std::string body;
        QString message;
    };
    // The message is the status text alone, or that text plus CRLF and the reason. The reason
    // comes from a JSON object body: "error" when present, else "SessionExpired". A non-text
    // reason is written back as compact JSON, as with 503. Array, empty or non-JSON bodies give no
    // reason. Statuses 204 and 301 raise too, so only 200 to 202 count as success.
    const Case cases[] = {
        {404, R"({"error":"boom"})", QStringLiteral("Not Found:\r\nboom")},
        {500, "", QStringLiteral("Internal Server Error")},
        {500, "not json", QStringLiteral("Internal Server Error")},
        {400, R"([{"error":"x"}])", QStringLiteral("Bad Request")},
        {401, R"({"SessionExpired":"Sess\u00e3o expirada"})", QString::fromUtf8("Unauthorized:\r\nSessão expirada")},
        {500, R"({"SessionExpired":"b","error":"a"})", QStringLiteral("Internal Server Error:\r\na")},
        {503, R"({"error":{"code":5}})", QStringLiteral("Service Unavailable:\r\n{\"code\":5}")},
        {204, "", QStringLiteral("No Content")},
        {301, R"({"error":"moved"})", QStringLiteral("Moved Permanently:\r\nmoved")},
    };
    for (const Case& c : cases) {
        script(stub, {{c.status, c.body}});
        try {
            echo(QStringLiteral("x"));
            ADD_FAILURE() << "no exception for " << c.status;
        } catch (const TDSRestProtocolException& error) {
            EXPECT_EQ(error.Message(), c.message) << c.status;
            // Status() carries the HTTP status number unchanged.
            EXPECT_EQ(error.Status(), c.status);
        }
    }
}

TEST_F(RestClient, RepliesWithoutAUsableResult) {
    enum Outcome { Nil, NotJson, NotAList };
    struct Case {
        const char* what;
        std::string body;
        Outcome outcome;
    };
    // There are three outcomes. In the first, SelectCloud returns nullptr without throwing when
    // the body is empty or blank, lacks a usable "result" array, or is not an object. In the
    // second, malformed JSON, invalid UTF-8 and nesting 100000 levels deep raise
    // EJSONParseException. In the third, valid JSON whose element is not a data-set list of the
    // expected type raises wire::WireError.
    const Case cases[] = {
        {"empty body", "", Nil},
        {"blank body", " \r\n", Nil},
        {"no result member", R"({"other":[1]})", Nil},
        {"result not an array", R"({"result":{"a":1}})", Nil},
        {"empty result", R"({"result":[]})", Nil},
        {"null result", R"({"result":[null]})", Nil},
        {"not an object", "[1,2,3]", Nil},
        {"broken JSON", R"({"result":[)", NotJson},
        {"not JSON at all", "<html>oops</html>", NotJson},
        {"invalid UTF-8", "{\"result\":[\"\xC3\"]}", NotJson},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), NotJson},
        {"result a text", resultReply(R"("text")"), NotAList},
        {"result a number", resultReply("42"), NotAList},
        {"list of another type", resultReply(R"({"type":"X","id":1,"fields":{"FDataSets":{}}})"), NotAList},
        {"damaged payload",
         resultReply(R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"a":"!!!"}}})"),
         NotAList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(stub, {{200, c.body}});
        // A new proxy is built for each case, so no earlier result carries over.
        TServerMethods1Client proxy(&connection);
        switch (c.outcome) {
        case Nil: {
            TFDJSONDataSets* list = proxy.SelectCloud(QStringLiteral("SELECT 1"));
            EXPECT_EQ(list, nullptr);
            try {
                // Counting a nil list raises EFDDataListError instead of returning zero.
                TFDJSONDataSetsReader::GetListCount(list);
                ADD_FAILURE() << "a nil list was counted";
            } catch (const EFDDataListError& error) {
                EXPECT_EQ(error.Message(), QStringLiteral("Cannot read. List is nil"));
            }
            break;
        }
        case NotJson:
            EXPECT_THROW(proxy.SelectCloud(QStringLiteral("SELECT 1")), EJSONParseException);
            break;
        case NotAList:
            EXPECT_THROW(proxy.SelectCloud(QStringLiteral("SELECT 1")), wire::WireError);
            break;
        }
    }
}

TEST_F(RestClient, ObjectWithTooManyMembersIsRefusedNotParsedForever) {
    std::string body = R"({"result":[{)";
    // Only the first member lacks a leading comma. For i = 0 the piece is "m0":0, and for i = 1 it
    // is ,"m1":0. That gives 200000 members in one object, and the parser must reject it.
    for (int i = 0; i < 200000; ++i) body += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":0";
    body += "}]}";
    script(stub, {{200, body}});
    TServerMethods1Client proxy(&connection);
    EXPECT_THROW(proxy.SelectCloud(QStringLiteral("SELECT 1")), EJSONParseException);
}

TEST_F(RestClient, NoServerOnThePortRaisesTheClientError) {
    // With nothing listening, the connect failure surfaces as ENetHTTPClientException, and its
    // message names the host.
    connection.setPort(closedPort());
    try {
        echo(QStringLiteral("x"));
        ADD_FAILURE() << "no exception";
    } catch (const ENetHTTPClientException& error) {
        EXPECT_THAT(error.Message().toStdString(), HasSubstr("127.0.0.1"));
    }
}

TEST_F(RestClient, ServerThatNeverAnswersEndsAtTheReadTimeout) {
    connection.setReadTimeout(300);
    // The handler blocks until released, so no byte of a reply ever arrives and the 300 ms read
    // timeout ends the call.
    stub.setHandler([this](const httplib::Request&, httplib::Response&) { stub.blockUntilReleased(); });
    try {
        echo(QStringLiteral("x"));
        ADD_FAILURE() << "no exception";
    } catch (const ENetHTTPClientException& error) {
        EXPECT_THAT(error.Message().toStdString(), HasSubstr("Read timed out"));
    }
    // Releasing the blocked handler lets the stub thread return before the next reply is scripted.
    stub.release();
    // The connection recovers on a fresh TCP connection.
    script(stub, {{200, resultReply(R"("back")")}});
    EXPECT_EQ(echo(QStringLiteral("x")), QStringLiteral("back"));
}

TEST_F(RestClient, ReplyThatStallsHalfWayEndsAtTheReadTimeout) {
    connection.setReadTimeout(300);
    stub.setHandler([this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                // The 11 is the length of {"result":[. The second provider call then blocks,
                // leaving a partial body that must still end in ENetHTTPClientException.
                sink.write(R"({"result":[)", 11);
                return true;
            }
            stub.blockUntilReleased();
            return false;
        });
    });
    EXPECT_THROW(echo(QStringLiteral("x")), ENetHTTPClientException);
    // The stub is released after the check so its handler thread can finish.
    stub.release();
}

TEST_F(RestClient, SlowButSteadyReplyIsNotCutOff) {
    // The reply takes longer than the read time-out in total, but bytes keep coming.
    connection.setReadTimeout(1000);
    // The reply {"result":["steady"]} is 21 bytes. At one byte per 100 ms it takes about 2.1 s in
    // all, past the 1000 ms timeout, but no single gap exceeds 100 ms.
    const std::string reply = resultReply(R"("steady")");
    stub.setHandler([reply](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [reply](size_t offset, httplib::DataSink& sink) {
            // Each earlier call writes one byte, so offset grows by one per call until it reaches
            // the reply size and done() ends the chunked body.
            if (offset >= reply.size()) {
                sink.done();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sink.write(reply.data() + offset, 1);
            return true;
        });
    });
    EXPECT_EQ(echo(QStringLiteral("x")), QStringLiteral("steady"));
}

TEST_F(RestClient, RepliesAboveTheBodyBoundAreRefused) {
    constexpr std::size_t kBound = 1 << 20;
    // The bound is 1 << 20 = 1048576 bytes, the number each refusal message must contain. The body
    // is about three times that.
    connection.setMaxReplyBytes(kBound);
    const std::string big = resultReply("\"" + std::string(3 * kBound, 'x') + "\"");
    struct Case {
        const char* what;
        StubServer::Handler handler;
    };
    // There are three ways a reply can exceed the bound: a declared length, a chunked body with no
    // length, and an announced length of 5e9 whose provider never sends a byte. That last one can
    // only be refused from the announced size.
    const Case cases[] = {
        {"with its length",
         [&](const httplib::Request&, httplib::Response& response) { response.set_content(big, "application/json"); }},
        {"chunked",
         [&](const httplib::Request&, httplib::Response& response) {
             response.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
                 if (offset >= big.size()) {
                     sink.done();
                     return true;
                 }
                 // Chunks are at most 65536 bytes. The body is 3145728 + 15 = 3145743 bytes, so a
                 // full send would take 49 calls, the last with 15 bytes.
                 sink.write(big.data() + offset, std::min<std::size_t>(65536, big.size() - offset));
                 return true;
             });
         }},
        {"announcing 5 GB",
         [](const httplib::Request&, httplib::Response& response) {
             // The ULL suffix keeps 5e9 a 64-bit value, since it does not fit in 32 bits.
             response.set_content_provider(5'000'000'000ULL, "application/json",
                                           [](size_t, size_t, httplib::DataSink&) { return false; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub.setHandler(c.handler);
        try {
            echo(QStringLiteral("x"));
            ADD_FAILURE() << "no exception";
        } catch (const ENetHTTPClientException& error) {
            EXPECT_THAT(error.Message().toStdString(), HasSubstr("larger than 1048576 bytes"));
        }
    }
    // After every refusal, a small reply still succeeds through the same connection object.
    script(stub, {{200, resultReply(R"("small")")}});
    EXPECT_EQ(echo(QStringLiteral("x")), QStringLiteral("small"));
}

TEST_F(RestClient, LargeReplyWithinTheBoundIsRead) {
    // 24 << 20 is 25165824 bytes. This connection sets no bound, so its default must admit a reply
    // this large.
    const std::string text(24 << 20, 'z');
    script(stub, {{200, resultReply("\"" + text + "\"")}});
    // All bytes are ASCII 'z', so each becomes one QChar and the sizes match exactly.
    EXPECT_EQ(echo(QStringLiteral("x")).size(), static_cast<qsizetype>(text.size()));
}

}  // namespace
