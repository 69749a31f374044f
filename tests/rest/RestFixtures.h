// Shared pieces of the REST tests: a stub server with a connection aimed at it,
// scripted replies and small data sets.
#pragma once

#include "StubServer.h"
#include "TDSRestConnection.h"
#include "WireCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct ScriptedReply {
    int status = 200;
    std::string body = R"({"result":[]})";
    httplib::Headers headers = {};
};

// Answers the n-th request with the n-th reply; the last one repeats.
inline void script(StubServer& stub, std::vector<ScriptedReply> replies) {
    auto shared = std::make_shared<std::vector<ScriptedReply>>(std::move(replies));
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    stub.setHandler([shared, next](const httplib::Request&, httplib::Response& response) {
        const std::size_t index = std::min(next->fetch_add(1), shared->size() - 1);
        const ScriptedReply& reply = (*shared)[index];
        response.status = reply.status;
        for (const auto& [name, value] : reply.headers) response.set_header(name.c_str(), value);
        response.set_content(reply.body, "application/json");
    });
}

// {"result":[<element>]}
inline std::string resultReply(const std::string& element) { return R"({"result":[)" + element + "]}"; }

// A small company table: one fixed-width text column, one trade name with an accent.
inline wire::DataSet companies(const std::string& name, int rows = 2) {
    wire::DataSet dataSet;
    dataSet.name = name;
    dataSet.columns = {{"M00_FANT", wire::ColumnKind::Text, 60, 0},
                       {"M00_CNPJ", wire::ColumnKind::Text, 14, wire::FixedWidth}};
    for (int i = 0; i < rows; ++i)
        dataSet.rows.push_back({std::string("Padaria S\xC3\xA3o ") + std::to_string(i),
                                std::string("1234567800019") + std::to_string(i % 10)});
    return dataSet;
}

inline std::string dataSetListText(const std::vector<wire::DataSet>& dataSets) {
    return wire::dataSetListToJson(dataSets).dump();
}

// A stub server and a connection aimed at it; the connection goes first.
class StubConnectionTest : public ::testing::Test {
protected:
    StubConnectionTest() {
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(stub.port());
    }

    StubServer stub;
    TDSRestConnection connection;
};
