// Replies that stream from the real qzt-cloud-server: a month far larger than
// any reply held in memory, stored texts in Windows-1252, and a failure after
// the reply began, which must reach the client as a broken reply.
#include "HttpTestClient.h"
#include "PayloadReader.h"
#include "ServerProcess.h"
#include "SqliteConnection.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

using namespace testsupport;

namespace {

struct Month {
    std::string cnpj;
    std::string month;
};

// The company and month with the most documents.
Month biggestMonth(const std::string& path) {
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadOnly);
    auto statement = db.prepare("SELECT AD_CNPJ, AD_DATA FROM QZT_SAD GROUP BY 1, 2 ORDER BY count(*) DESC LIMIT 1");
    statement.step();
    const auto text = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), i))); };
    return {text(0), text(1)};
}

std::string documentStatement(const Month& month) {
    return "SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='" + month.cnpj +
           "' AND AD_DATA='" + month.month + "'";
}

// What a set of documents holds, whatever their order: count, XML bytes and a sum of hashes.
struct Digest {
    std::int64_t documents = 0;
    std::int64_t xmlBytes = 0;
    std::uint64_t hashes = 0;

    void add(const std::string& id, const std::string& xml) {
        ++documents;
        xmlBytes += static_cast<std::int64_t>(xml.size());
        hashes += std::hash<std::string>{}(id + '\n' + xml);
    }
    bool operator==(const Digest&) const = default;
};

Digest storedDigest(const std::string& path, const Month& month) {
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadOnly);
    auto statement = db.prepare("SELECT AD_NUMERO, AD_XML FROM QZT_SAD WHERE AD_CNPJ = ? AND AD_DATA = ?");
    statement.bindText(1, month.cnpj);
    statement.bindText(2, month.month);
    Digest digest;
    while (statement.step()) {
        sqlite3_stmt* row = statement.handle();
        digest.add(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                   std::string(static_cast<const char*>(sqlite3_column_blob(row, 1)),
                               static_cast<std::size_t>(sqlite3_column_bytes(row, 1))));
    }
    return digest;
}

// Decodes the reply's one payload row by row, without holding the rows.
Digest receivedDigest(const std::string& body) {
    const std::string prefix =
        R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"Resultado":")";
    const std::string suffix = R"("}}}]})";
    if (body.compare(0, prefix.size(), prefix) != 0 || body.size() < prefix.size() + suffix.size() ||
        body.compare(body.size() - suffix.size(), suffix.size(), suffix) != 0)
        throw std::runtime_error("the reply is not one data set named Resultado");
    Digest digest;
    wire::PayloadReader reader({}, [&](const std::vector<wire::Column>&, wire::Row&& row) {
        digest.add(std::get<std::string>(row.at(4)), std::get<std::string>(row.at(5)));
    });
    const std::string_view payload(body.data() + prefix.size(), body.size() - prefix.size() - suffix.size());
    for (std::size_t at = 0; at < payload.size(); at += 1 << 20) reader.feed(payload.substr(at, 1 << 20));
    reader.finish();
    return digest;
}

void execute(const std::string& path, const std::string& sql) {
    server::SqliteConnection db(path, server::SqliteConnection::Mode::ReadWriteCreate);
    db.execute(sql);
}

server::demo::DemoOptions compactMonth(int documents) {
    server::demo::DemoOptions options;
    options.companies = 1;
    options.docsPerMonth = documents;
    options.months = 1;
    options.seed = 77;
    options.compact = true;
    return options;
}

TEST(StreamedReplies, DeliverAMonthLargerThanAnyReplyHeldInMemory) {
    // About 290 MB of document values: more than the 256 MiB that a reply built in memory was allowed.
    ServerProcess server(compactMonth(140000));
    const Month month = biggestMonth(server.databasePath());
    const Digest stored = storedDigest(server.databasePath(), month);
    ASSERT_GT(stored.xmlBytes, std::int64_t{256} << 20);

    HttpConnection connection(server.port());
    const HttpReply reply = connection.get(selectCloudTarget(documentStatement(month)));
    ASSERT_EQ(reply.status, 200) << reply.body.substr(0, 300);
    EXPECT_EQ(reply.header("Transfer-Encoding"), "chunked");
    EXPECT_TRUE(receivedDigest(reply.body) == stored);
    // The connection carries the next request.
    EXPECT_EQ(connection.get(selectCloudTarget("SELECT * FROM M00")).status, 200);
    EXPECT_EQ(connection.connectionsOpened(), 1);
}

TEST(StreamedReplies, AFailureAfterTheFirstRowsBreaksTheConnectionInsteadOfEndingTheReply) {
    ServerProcess server(compactMonth(3000));
    const Month month = biggestMonth(server.databasePath());
    // The last document of the month gets an AD_ID that is no integer: the rows before it go out first.
    execute(server.databasePath(), "UPDATE QZT_SAD SET AD_ID = 'not a number' WHERE LANC = (SELECT max(LANC) FROM QZT_SAD "
                                   "WHERE AD_CNPJ = '" + month.cnpj + "' AND AD_DATA = '" + month.month + "')");
    HttpConnection connection(server.port());
    try {
        const HttpReply reply = connection.get(selectCloudTarget(documentStatement(month)));
        FAIL() << "a complete reply with status " << reply.status << " and " << reply.body.size() << " bytes";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("closed inside a reply body"), std::string::npos) << error.what();
    }
    // A failure in the first row still gets its status and message.
    execute(server.databasePath(), "UPDATE QZT_SAD SET AD_ID = 'not a number'");
    const HttpReply first = httpGet(server.port(), selectCloudTarget(documentStatement(month)));
    EXPECT_EQ(first.status, 500);
    EXPECT_NE(nlohmann::json::parse(first.body).value("error", "").find("AD_ID"), std::string::npos) << first.body;
    EXPECT_EQ(httpGet(server.port(), selectCloudTarget("SELECT * FROM M00")).status, 200);
}

TEST(StreamedReplies, ReadTradeNamesStoredInWindows1252AsUtf8) {
    ServerProcess server(compactMonth(5));
    // "Café – Pão & Cia" typed on Windows: é E9, en dash 96, ã E3.
    execute(server.databasePath(),
            "INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES (CAST(x'436166E920962050E36F202620436961' AS TEXT), "
            "'12345678000195')");
    const HttpReply reply = httpGet(server.port(), selectCloudTarget("SELECT * FROM M00 where M00_CNPJ='12345678000195'"));
    ASSERT_EQ(reply.status, 200) << reply.body;
    const auto sets = resultDataSets(reply.body);
    ASSERT_EQ(sets.at(0).rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(sets[0].rows[0].at(0)), "Caf\xC3\xA9 \xE2\x80\x93 P\xC3\xA3o & Cia");
}

// Sends a request, reads the first bytes of the reply and hangs up.
void leaveMidReply(int port, const std::string& target) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    char head[4096];
    EXPECT_GT(::recv(socket, head, sizeof head, 0), 0);
    ::close(socket);
}

TEST(StreamedReplies, ClientsThatLeaveMidReplyStopTheirQueriesAndNothingElse) {
    ServerProcess server(compactMonth(20000));
    const Month month = biggestMonth(server.databasePath());
    const std::string target = selectCloudTarget(documentStatement(month));
    // More abandoned replies than query threads: each must free its thread.
    for (int i = 0; i < 24; ++i) leaveMidReply(server.port(), target);
    const HttpReply reply = httpGet(server.port(), target);
    ASSERT_EQ(reply.status, 200);
    EXPECT_TRUE(receivedDigest(reply.body) == storedDigest(server.databasePath(), month));
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
