// Data-set replies read while they arrive, through the proxy against a stub:
// escapes inside payloads, bodies in pieces of every size, damaged and cut
// payloads, transfers cut short, and the bounds of one reply.
#include "ClientClassesUnit1.h"
#include "ENetHTTPClientException.h"
#include "RestFixtures.h"
#include "TDSRestProtocolException.h"
#include "TFDJSONDataSetsReader.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

// Serves the body in pieces of `piece` bytes with chunked transfer.
StubServer::Handler inPieces(std::string body, std::size_t piece) {
    // Both lambdas hold their own copy of the body, so the handler serves the whole body again on
    // every request. httplib passes the bytes already written as offset: a 10-byte body with piece
    // 3 goes out as 3, 3, 3 and 1 bytes, then done() at offset 10.
    return [body = std::move(body), piece](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/json", [body, piece](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            // The last piece is shorter: with piece 4096 and a 5000-byte body the second call
            // sends 904 bytes.
            sink.write(body.data() + offset, std::min(piece, body.size() - offset));
            return true;
        });
    };
}

std::string listReply(const std::string& members) {
    // The members go into FDataSets unchanged, and the three closing braces end FDataSets, fields
    // and the outer object.
    return resultReply(R"({"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{)" + members +
                       "}}}");
}

std::string payloadMember(const std::string& name, const std::string& payload) {
    // The payload is quoted without escaping, so a test that wants JSON escapes writes them into
    // the payload itself.
    return "\"" + name + "\":\"" + payload + "\"";
}

// A table of documents whose blobs do not compress away.
wire::DataSet documents(int rows, std::size_t blobBytes) {
    wire::DataSet dataSet;
    dataSet.columns = {{"AD_ID", wire::ColumnKind::Int32, 0, 0}, {"AD_XML", wire::ColumnKind::Blob, 0, 0}};
    // The fixed seed gives the same blobs on every run; each 32-bit step, taken modulo 90 and
    // added to '!', yields a printable character from '!' to 'z'.
    std::uint32_t state = 12345;
    for (int i = 0; i < rows; ++i) {
        std::string blob(blobBytes, ' ');
        for (char& c : blob) c = static_cast<char>('!' + (state = state * 1103515245u + 12345u) % 90);
        dataSet.rows.push_back({std::int64_t{i}, std::move(blob)});
    }
    return dataSet;
}

class StreamedReply : public StubConnectionTest {
protected:
    // The data sets of one SelectCloud, copied out before the proxy goes.
    std::vector<wire::DataSet> select() {
        TServerMethods1Client proxy(&connection);
        TFDJSONDataSets* list = proxy.SelectCloud(QStringLiteral("SELECT 1"));
        // A null list gives an empty vector, so size checks see 0 instead of a null dereference.
        return list ? list->DataSets() : std::vector<wire::DataSet>{};
    }

    // The connection still serves a good reply after a failed one.
    void expectRecovered() {
        script(stub, {{200, resultReply(dataSetListText({companies("Resultado")}))}});
        const auto dataSets = select();
        ASSERT_EQ(dataSets.size(), 1u);
        EXPECT_EQ(dataSets[0], companies("Resultado"));
    }
};

}  // namespace

TEST_F(StreamedReply, PayloadsWithJsonEscapesArriveIntactInPiecesOfAnySize) {
    wire::DataSet sent = documents(30, 700);
    sent.name = "Resultado";
    std::string escaped;  // "/" as "\/" and every "A" as "\u0041": the same JSON string
    for (const char c : wire::encodePayload(sent)) {
        if (c == '/') escaped += "\\/";
        else if (c == 'A') escaped += "\\u0041";
        else escaped += c;
    }
    const std::string body = listReply(payloadMember("Resultado", escaped));
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{4096}, body.size()}) {
        SCOPED_TRACE(piece);
        stub.setHandler(inPieces(body, piece));
        const auto dataSets = select();
        ASSERT_EQ(dataSets.size(), 1u);
        EXPECT_EQ(dataSets[0], sent);
    }
}

TEST_F(StreamedReply, DataSetsKeepTheirNamesAndOrderAndNonStringMembersAreSkipped) {
    wire::DataSet first = companies("primeiro", 3);
    wire::DataSet second = companies("segundo", 1);
    // The null member between the payloads is skipped, leaving primeiro then segundo in the order
    // sent.
    script(stub, {{200, listReply(payloadMember("primeiro", wire::encodePayload(first)) + R"(,"nada":null,)" +
                                  payloadMember("segundo", wire::encodePayload(second)))}});
    EXPECT_EQ(select(), (std::vector<wire::DataSet>{first, second}));
}

TEST_F(StreamedReply, DamagedOrIncompletePayloadsRaiseTheReadersError) {
    const wire::DataSet sent = documents(5, 100);
    const std::string binary = wire::encodeBinary(sent);
    const std::string good = wire::encodePayload(sent);
    struct Case {
        std::string what;
        std::string payload;
    };
    // Halving rounds down to a multiple of four, so the cut text is still whole Base64 groups: a
    // 1002-character payload is cut to 500.
    std::vector<Case> cases = {
        {"not Base64", "!!!"},
        {"Base64 cut by one character", good.substr(0, good.size() - 1)},
        {"Base64 cut by four characters", good.substr(0, good.size() - 4)},
        {"Base64 cut in half", good.substr(0, good.size() / 2 / 4 * 4)},
        {"bytes after the zlib stream", wire::encodeBase64(wire::deflateZlib(binary) + "x")},
        {"empty", ""},
    };
    // Complete zlib streams of a data set without its last bytes: no end marker.
    for (const std::size_t cut : {1, 2, 4, 8, 12, 16})
        cases.push_back({"binary form without its last " + std::to_string(cut) + " bytes",
                         wire::encodeBase64(wire::deflateZlib(binary.substr(0, binary.size() - cut)))});
    // Each case must raise a WireError naming the member; any other exception type escapes the
    // catch and fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(stub, {{200, listReply(payloadMember("Resultado", c.payload))}});
        try {
            select();
            ADD_FAILURE() << "no exception";
        } catch (const wire::WireError& error) {
            EXPECT_THAT(error.what(), HasSubstr("data set \"Resultado\""));
        }
    }
    expectRecovered();
}

TEST_F(StreamedReply, TransferCutShortRaisesTheClientError) {
    const std::string body = listReply(payloadMember("Resultado", wire::encodePayload(documents(200, 500))));
    struct Case {
        const char* what;
        StubServer::Handler handler;
    };
    const Case cases[] = {
        {"length announced, half sent",
         [&](const httplib::Request&, httplib::Response& response) {
             response.set_content_provider(body.size(), "application/json",
                                           [&](size_t offset, size_t, httplib::DataSink& sink) {
                                               // The first call writes half the body; the second
                                               // sees offset at half and returns false, which
                                               // aborts the transfer short of the announced length.
                                               if (offset >= body.size() / 2) return false;  // drops the connection
                                               sink.write(body.data(), body.size() / 2);
                                               return true;
                                           });
         }},
        {"chunked, half sent",
         [&](const httplib::Request&, httplib::Response& response) {
             response.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
                 if (offset >= body.size() / 2) return false;
                 sink.write(body.data(), body.size() / 2);
                 return true;
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stub.setHandler(c.handler);
        // A cut transfer must surface as the HTTP client's exception, not the reader's WireError.
        EXPECT_THROW(select(), ENetHTTPClientException);
    }
    expectRecovered();
}

TEST_F(StreamedReply, BoundsOfOneReply) {
    const wire::DataSet sent = documents(40, 1000);  // about 40 KB in binary form
    const std::string payload = wire::encodePayload(sent);
    const std::string body = listReply(payloadMember("Resultado", payload));

    // Payload text does not count against the bound on the JSON around it.
    connection.setMaxReplyBytes(1024);
    // The body is far over 1024 bytes, yet the read succeeds because only the text around the
    // payload counts.
    script(stub, {{200, body}});
    EXPECT_EQ(select().size(), 1u);
    // substr(1) drops the opening brace, so the 2000-character note becomes the first member of
    // the same object and exceeds the bound.
    script(stub, {{200, R"({"note":")" + std::string(2000, 'x') + "\"," + body.substr(1)}});
    try {
        select();
        ADD_FAILURE() << "no exception";
    } catch (const ENetHTTPClientException& error) {
        EXPECT_THAT(error.Message().toStdString(), HasSubstr("larger than 1024 bytes"));
    }
    // A 64 MiB bound (64 << 20 bytes) leaves only the payload limits in play below.
    connection.setMaxReplyBytes(std::size_t{64} << 20);

    struct Case {
        const char* what;
        wire::PayloadLimits limits;
        std::string body;
    };
    const std::string twice =
        listReply(payloadMember("a", payload) + "," + payloadMember("b", payload));
    // About 40 KB exceeds 30000; 40 rows of two columns make 80 cells, one over 79; two payloads
    // fit 60000 each but not together, and 160 cells together exceed 120.
    const Case cases[] = {
        {"binary bytes", {30000, wire::kMaxCells}, body},
        {"cells", {std::size_t{1} << 30, 79}, body},
        {"two payloads within the bound each, not together", {60000, wire::kMaxCells}, twice},
        {"two payloads' cells together", {std::size_t{1} << 30, 120}, twice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection.setPayloadLimits(c.limits);
        script(stub, {{200, c.body}});
        EXPECT_THROW(select(), wire::WireError);
    }
    connection.setPayloadLimits({60000, wire::kMaxCells});
    script(stub, {{200, body}});
    EXPECT_EQ(select().size(), 1u) << "one payload within the bound";
}

TEST_F(StreamedReply, ErrorStatusStillReadsItsSmallBodyForTheMessage) {
    // The 500 reply's body is still read, so its error text ends the message after a CRLF.
    script(stub, {{500, R"({"error":"consulta recusada"})"}});
    try {
        select();
        ADD_FAILURE() << "no exception";
    } catch (const TDSRestProtocolException& error) {
        EXPECT_THAT(error.Message().toStdString(), HasSubstr(":\r\nconsulta recusada"));
    }
}
