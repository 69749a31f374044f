// The HTTP front of the real qzt-cloud-server: malformed requests are answered
// 400 at once, a request head that does not arrive in time 408, a connection
// beyond the cap 503; the server goes on serving after each.
#include "HttpTestClient.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

using namespace testsupport;

namespace {

server::demo::DemoOptions smallDemo() {
    server::demo::DemoOptions options;
    options.companies = 3;
    options.docsPerMonth = 5;
    options.months = 1;
    options.seed = 12;
    options.compact = true;
    return options;
}

std::string errorOf(const HttpReply& reply) { return nlohmann::json::parse(reply.body).value("error", ""); }

const std::string kM00 = selectCloudTarget("SELECT * FROM M00");

struct RawCase {
    std::string request;
    int status;
};

void PrintTo(const RawCase& c, std::ostream* os) { *os << c.request.substr(0, 60); }

class RawRequest : public testing::TestWithParam<RawCase> {
protected:
    static void SetUpTestSuite() { server_ = new ServerProcess(smallDemo()); }
    static void TearDownTestSuite() { delete server_; }
    static ServerProcess* server_;
};

ServerProcess* RawRequest::server_ = nullptr;

TEST_P(RawRequest, IsAnsweredWithAJsonErrorAndTheConnectionClosed) {
    HttpConnection connection(server_->port());
    const HttpReply reply = connection.exchange(GetParam().request);
    EXPECT_EQ(reply.status, GetParam().status) << reply.body;
    EXPECT_FALSE(errorOf(reply).empty()) << reply.body;
    EXPECT_TRUE(connection.closedByServer());
    EXPECT_EQ(httpGet(server_->port(), kM00).status, 200);
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, RawRequest,
    testing::Values(RawCase{"GARBAGE\r\n\r\n", 400}, RawCase{"GET\r\n\r\n", 400},
                    RawCase{"GET / HTTP/1.1\r\nHost\r\n\r\n", 400}, RawCase{std::string("\x16\x03\x01\x02\x00\r\n\r\n", 9), 400},
                    RawCase{"GET " + kM00 + " HTTP/9.9\r\n\r\n", 400},
                    RawCase{"GET " + kM00 + " HTTP/1.1\r\nContent-Length: x\r\n\r\n", 400},
                    RawCase{"GET " + kM00 + " HTTP/1.1\r\nX-Long: " + std::string(5 << 20, 'a') + "\r\n\r\n", 431},
                    RawCase{"POST " + kM00 + " HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'x'), 413}));

// A head cut off in its request line, in its fields, and one that never started its fields' end.
INSTANTIATE_TEST_SUITE_P(
    Unfinished, RawRequest,
    testing::Values(RawCase{"GET /datasnap/rest/TServerMethods1/SelectCloud/SELECT", 408},
                    RawCase{"GET " + kM00 + " HTTP/1.1\r\nHost: x\r\n", 408}));

TEST(ConnectionCap, AnswersTheConnectionBeyondItAtOnceAndServesAgainWhenOneCloses) {
    ServerProcess server(smallDemo(), {"--max-connections", "4"});
    std::vector<std::unique_ptr<HttpConnection>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<HttpConnection>(server.port()));
        ASSERT_EQ(held.back()->get(kM00).status, 200);  // served, and kept open (keep-alive)
    }
    HttpConnection beyond(server.port());
    const HttpReply refused = beyond.get(kM00);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(errorOf(refused).find("too many open connections"), std::string::npos);

    held.pop_back();
    int status = 0;
    for (int attempt = 0; attempt < 100 && status != 200; ++attempt) {
        status = httpGet(server.port(), kM00).status;
        if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(status, 200);
    for (auto& connection : held) EXPECT_EQ(connection->get(kM00).status, 200);
}

}  // namespace
