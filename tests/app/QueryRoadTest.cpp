// The one routine through which every cloud query runs: what it leaves in the
// target table for every kind of reply, with the real server and with a stub
// that answers what the test wants.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "CuttingProxy.h"
#include "StubServer.h"
#include "TDSRestConnection.h"
#include "TFDMemTable.h"
#include "UnMain.h"
#include "WireCodec.h"

namespace {

// Makes one text column, NOME, 20 wide, with one row per given name.
wire::DataSet Names(std::vector<std::string> names) {
    wire::DataSet ds;
    ds.columns = {{"NOME", wire::ColumnKind::Text, 20, 0}};
    for (auto& n : names) ds.rows.push_back({n});
    return ds;
}

// A reply whose one data set travels as the payload text given.
std::string PayloadReply(const std::string& payload) {
    // Places the given text as the Resultado data set inside an otherwise well-formed reply, so
    // that damaged payloads reach the decoder.
    return R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"Resultado":")" +
           payload + R"("}}}]})";
}

// Builds a well-formed reply whose result array holds the given data sets. An empty vector gives a
// reply with no data set.
std::string Reply(const std::vector<wire::DataSet>& sets) {
    nlohmann::ordered_json body;
    body["result"] = nlohmann::ordered_json::array({wire::dataSetListToJson(sets)});
    return body.dump();
}

// The table's columns and rows as text, for comparing states.
QString Snapshot(TFDMemTable* t) {
    // The format is column names, each row's values, then "at N" for the current record, all
    // joined by '|'. For example, a NOME table with a and b, on record 1, gives "NOME|a|b|at 1". A
    // closed table gives "<closed>".
    if (!t->Active()) return QStringLiteral("<closed>");
    QStringList out;
    QStringList names;
    for (int i = 0; i < t->FieldCount(); ++i) names << t->Fields(i).FieldName();
    out << names.join(QLatin1Char(','));
    const int at = t->RecNo();
    for (t->First(); !t->Eof(); t->Next()) {
        QStringList values;
        for (int i = 0; i < t->FieldCount(); ++i) values << t->Fields(i).AsString();
        out << values.join(QLatin1Char(','));
    }
    out << QStringLiteral("at %1").arg(at);
    t->First();  // back to where the table stood
    // Steps forward at-1 times from record 1, because RecNo counts from 1.
    for (int i = 1; i < at; ++i) t->Next();
    return out.join(QLatin1Char('|'));
}

class QueryRoad : public ::testing::Test {
protected:
    // Each test gets a fresh demo server and main window; table_ is the window's documents table.
    void SetUp() override {
        server_ = std::make_unique<testsupport::ServerProcess>(TestOptions());
        windows_ = std::make_unique<Windows>(server_->port());
        table_ = FmMain->mem_ArquivosXML;
    }
    void Select(const QString& sql) {
        FmMain->SelectMemTable(sql, table_);
        // After every query the global ClientREST must be null again, whatever the outcome.
        EXPECT_EQ(ClientREST, nullptr);
    }

    std::unique_ptr<testsupport::ServerProcess> server_;
    std::unique_ptr<Windows> windows_;
    TFDMemTable* table_ = nullptr;
};

}  // namespace

// A load opens the table on record 1 and replaces both columns and rows, so the second select
// leaves exactly one column and one row.
TEST_F(QueryRoad, LoadsOpensOnTheFirstRowAndReplacesCompletely) {
    ASSERT_FALSE(table_->Active());
    Select(QStringLiteral("SELECT M00_CNPJ, M00_FANT FROM M00 ORDER BY M00_CNPJ"));
    ASSERT_TRUE(table_->Active());
    EXPECT_EQ(table_->RecNo(), 1);
    EXPECT_GT(table_->RecordCount(), 1);
    Select(QStringLiteral("SELECT AP_PARAMETRO FROM QZT_SADp"));
    EXPECT_EQ(table_->FieldCount(), 1);
    EXPECT_EQ(table_->Fields(0).FieldName(), QStringLiteral("AP_PARAMETRO"));
    EXPECT_EQ(table_->RecordCount(), 1);
    Select(QStringLiteral("SELECT * FROM QZT_SAD where AD_CNPJ='nada'"));
    EXPECT_TRUE(table_->Active());
    EXPECT_EQ(table_->RecordCount(), 0);
    EXPECT_EQ(table_->FieldCount(), 12) << "an empty result keeps its columns";
}

TEST_F(QueryRoad, FailuresLeaveTheTableAsItWas) {
    Select(QStringLiteral("SELECT M00_CNPJ FROM M00 ORDER BY M00_CNPJ"));
    // Moving to the second record before the snapshot makes the check cover the cursor too.
    // Neither a refused statement nor an unreachable server may move the cursor or change the
    // data.
    table_->Next();
    const QString before = Snapshot(table_);
    Select(QStringLiteral("DELETE FROM M00"));  // refused by the server
    EXPECT_EQ(Snapshot(table_), before);
    FmMain->DSRestConnection1->setPort(ClosedPort());
    Select(QStringLiteral("SELECT * FROM M00"));
    EXPECT_EQ(Snapshot(table_), before);
}

TEST_F(QueryRoad, FailureWhileLoadingLeavesTheTableClosed) {
    // The report table's persistent fields need the document columns.
    FmMain->SelectMemTable(QStringLiteral("SELECT M00_FANT FROM M00"), FmMain->mem_ArquivosXML_Relat);
    // Here the result is a closed table, not the earlier state, and ClientREST is still released.
    EXPECT_FALSE(FmMain->mem_ArquivosXML_Relat->Active());
    EXPECT_EQ(ClientREST, nullptr);
}

// After a good two-row load positioned on record 2, none of these replies may change rows or
// position: replies that are not exactly one readable data set, and an HTTP 500.
TEST(QueryRoadReplies, RepliesWithoutExactlyOneDataSetLeaveTheTableAsItWas) {
    StubServer stub;
    Windows windows(stub.port());
    TFDMemTable* table = FmMain->mem_ArquivosXML;
    stub.reply(200, Reply({Names({"a", "b"})}));
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    ASSERT_EQ(Snapshot(table), QStringLiteral("NOME|a|b|at 1"));
    table->Next();
    const QString before = Snapshot(table);

    wire::DataSet second = Names({"c"});
    // The second set gets its own name, so the reply really carries two distinct sets.
    second.name = "segundo";
    const std::pair<const char*, std::string> replies[] = {
        {"two data sets", Reply({Names({"x"}), second})},
        {"no data set", Reply({})},
        {"no result member", R"({"other":[1]})"},
        {"null result", R"({"result":[null]})"},
        {"damaged payload",
         R"({"result":[{"type":"Data.FireDACJSONReflect.TFDJSONDataSets","id":1,"fields":{"FDataSets":{"a":"!!!"}}}]})"},
        {"not JSON", "<html>"},
    };
    for (const auto& [name, body] : replies) {
        stub.reply(200, body);
        FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
        EXPECT_EQ(Snapshot(table), before) << name;
        EXPECT_EQ(ClientREST, nullptr) << name;
    }
    stub.reply(500, R"({"error":"falhou"})");
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    EXPECT_EQ(Snapshot(table), before);
}

// The handler chooses by words in the request target. The company query gets two companies, the
// first CNPJ's count gets 5, and anything else, including the second CNPJ's count, gets HTTP 500.
// The second row then shows 5, while its name is still upper-cased.
TEST(QueryRoadReplies, FailedCountKeepsThePreviousCompanysCount) {
    StubServer stub;
    stub.setHandler([](const httplib::Request& request, httplib::Response& response) {
        // The SQL travels percent-encoded in the path; the stub looks at its words.
        const std::string& target = request.target;
        if (target.find("M00_FANT") != std::string::npos) {
            wire::DataSet companies;
            companies.columns = {{"M00_FANT", wire::ColumnKind::Text, 60, 0},
                                 {"M00_CNPJ", wire::ColumnKind::Text, 14, wire::FixedWidth}};
            companies.rows = {{std::string("Alfa"), std::string("11111111000111")},
                              {std::string("Beta"), std::string("22222222000122")}};
            response.set_content(Reply({companies}), "application/json");
        } else if (target.find("11111111000111") != std::string::npos) {
            wire::DataSet count;
            count.columns = {{"QuantidadeDeRegistros", wire::ColumnKind::Int32, 0, wire::ReadOnly}};
            count.rows = {{std::int64_t{5}}};
            response.set_content(Reply({count}), "application/json");
        } else {
            response.status = 500;
            response.set_content(R"({"error":"falhou"})", "application/json");
        }
    });
    Windows windows(stub.port());
    FmMain->Edit_Email->setText(QStringLiteral("ana@exemplo.com.br"));
    FmMain->Memo_ListaDeCNPJ->Lines().Add(QStringLiteral("11111111000111"));
    FmMain->Memo_ListaDeCNPJ->Lines().Add(QStringLiteral("22222222000122"));
    FmMain->Button1Click(FmMain->Button1);
    ASSERT_EQ(FmMain->ListView_empresa->Items().Count(), 2);
    EXPECT_EQ(FmMain->ListView_empresa->Items()[0].Data(QStringLiteral("Text6")), QStringLiteral("5 XMLs"));
    EXPECT_EQ(FmMain->ListView_empresa->Items()[1].Data(QStringLiteral("Text6")), QStringLiteral("5 XMLs"))
        << "a failed count leaves the previous company's count in the scratch table";
    EXPECT_EQ(FmMain->ListView_empresa->Items()[1].Data(QStringLiteral("Text1")), QStringLiteral("BETA"));
}

// Covers payloads damaged inside a complete HTTP reply: Base64 text cut by four characters, and
// binaries cut by one or nine bytes before compression. A body cut in transfer and a connection
// reset follow.
TEST(QueryRoadReplies, RepliesThatFailWhileTheyArriveLeaveTheTableAsItWas) {
    StubServer stub;
    Windows windows(stub.port());
    TFDMemTable* table = FmMain->mem_ArquivosXML;
    stub.reply(200, Reply({Names({"a", "b"})}));
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    table->Next();
    const QString before = Snapshot(table);

    const wire::DataSet month = Names({"x", "y", "z"});
    const std::string binary = wire::encodeBinary(month);
    const std::string good = wire::encodePayload(month);
    const std::pair<const char*, std::string> payloads[] = {
        {"Base64 cut", good.substr(0, good.size() - 4)},
        {"no end marker", wire::encodeBase64(wire::deflateZlib(binary.substr(0, binary.size() - 1)))},
        {"no end marker nor total", wire::encodeBase64(wire::deflateZlib(binary.substr(0, binary.size() - 9)))},
    };
    for (const auto& [name, payload] : payloads) {
        stub.reply(200, PayloadReply(payload));  // the HTTP reply itself is complete
        FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
        EXPECT_EQ(Snapshot(table), before) << name;
        EXPECT_EQ(ClientREST, nullptr) << name;
    }

    const std::string body = PayloadReply(good);
    // The handler declares the full length but writes only half the body, then fails at the next
    // offset, so the client receives a short transfer.
    stub.setHandler([&body](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(body.size(), "application/json", [&body](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;  // the connection drops halfway
            sink.write(body.data(), body.size() / 2);
            return true;
        });
    });
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    EXPECT_EQ(Snapshot(table), before) << "transfer cut";

    stub.reply(200, body);
    // The relay resets the connection after 150 bytes. The second query through the same relay
    // must load all three rows, so a reset leaves nothing that blocks the next request.
    CuttingProxy reset(stub.port(), 150, CuttingProxy::Cut::Reset);
    FmMain->DSRestConnection1->setPort(reset.port());
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    EXPECT_TRUE(reset.hasCut());
    EXPECT_EQ(Snapshot(table), before) << "connection reset";
    FmMain->SelectMemTable(QStringLiteral("SELECT 1"), table);
    EXPECT_EQ(Snapshot(table), QStringLiteral("NOME|x|y|z|at 1")) << "the next query loads";
}

namespace {

// A month of documents much larger than what the sockets between the server
// and the client hold, so that a cut halfway lands inside the reply.
server::demo::DemoOptions LargeMonth() {
    // Two companies, one month and 4000 documents per month, which gives one very large reply for
    // kMonth.
    server::demo::DemoOptions options = TestOptions();
    options.companies = 2;
    options.months = 1;
    options.docsPerMonth = 4000;
    return options;
}

// kMonth fetches the whole document table. kCompanies gives a small ordered state to snapshot
// before each cut.
const QString kMonth = QStringLiteral("SELECT * FROM QZT_SAD ORDER BY LANC");
const QString kCompanies = QStringLiteral("SELECT M00_CNPJ FROM M00 ORDER BY M00_CNPJ");

class QueryRoadCut : public ::testing::Test {
protected:
    // Measures the full reply through a relay whose limit, SIZE_MAX, is never reached, and records
    // its byte size and row count. It then points back at the server, loads the companies, moves
    // to record 2 and snapshots that as the state every cut must leave.
    void SetUp() override {
        server_ = std::make_unique<testsupport::ServerProcess>(LargeMonth());
        windows_ = std::make_unique<Windows>(server_->port());
        table_ = FmMain->mem_ArquivosXML;
        // The whole month once through a relay that cuts nothing: its size and row count.
        {
            CuttingProxy whole(server_->port(), SIZE_MAX, CuttingProxy::Cut::Reset);
            PointAt(whole.port());
            FmMain->SelectMemTable(kMonth, table_);
            fullReply_ = whole.relayed();
            monthRows_ = table_->RecordCount();
        }
        // 8 << 20 bytes is 8 MiB.
        ASSERT_GT(fullReply_, std::size_t{8} << 20) << "the month must be larger than the sockets hold";
        PointAt(server_->port());
        FmMain->SelectMemTable(kCompanies, table_);
        table_->Next();
        before_ = Snapshot(table_);
    }

    void PointAt(int port) { FmMain->DSRestConnection1->setPort(port); }

    std::unique_ptr<testsupport::ServerProcess> server_;
    std::unique_ptr<Windows> windows_;
    TFDMemTable* table_ = nullptr;
    std::size_t fullReply_ = 0;
    int monthRows_ = 0;
    QString before_;
};

}  // namespace

TEST_F(QueryRoadCut, ServerKilledWhileItSendsTheMonthLeavesTheTableAsItWas) {
    // Early enough that what the sockets still hold after the kill cannot complete the reply.
    CuttingProxy proxy(server_->port(), fullReply_ / 8, CuttingProxy::Cut::RunHook, [this] { server_->kill(); });
    PointAt(proxy.port());
    FmMain->SelectMemTable(kMonth, table_);
    ASSERT_TRUE(proxy.hasCut());
    EXPECT_LT(proxy.relayedOnCut(), fullReply_) << "the kill landed inside the reply";
    EXPECT_EQ(Snapshot(table_), before_);
    EXPECT_EQ(ClientREST, nullptr);
}

// Cuts at half the measured reply. The first query must leave the table unchanged, and the repeat
// through the same relay must load all monthRows_ rows.
TEST_F(QueryRoadCut, ConnectionResetWhileTheMonthArrivesLeavesTheTableAsItWasAndTheNextQueryLoads) {
    EXPECT_GT(monthRows_, 2000);
    CuttingProxy proxy(server_->port(), fullReply_ / 2, CuttingProxy::Cut::Reset);
    PointAt(proxy.port());
    FmMain->SelectMemTable(kMonth, table_);
    ASSERT_TRUE(proxy.hasCut());
    EXPECT_EQ(Snapshot(table_), before_);
    FmMain->SelectMemTable(kMonth, table_);
    EXPECT_EQ(table_->RecordCount(), monthRows_);
}
