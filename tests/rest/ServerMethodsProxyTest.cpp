// The server proxy: every method's request (verb, raw target, Accept, body) and
// how its reply becomes the result; ownership of what passes through it; the
// data-set lists of SelectCloud.
#include "ClientClassesUnit1.h"
#include "EFDDataListError.h"
#include "RestFixtures.h"
#include "TFDJSONDataSetsReader.h"
#include "TFDJSONDataSetsWriter.h"

#include <functional>

namespace {

// Every method's request target starts with this prefix.
const std::string kBase = "/datasnap/rest/TServerMethods1/";
const wire::DataSet kCompanies = companies("M00");

class ServerMethodsProxy : public StubConnectionTest {};

// Each case gives the reply to script, a call that checks its own result, and the verb, raw
// target, body and Accept header the request must have.
struct MethodCase {
    const char* name;
    std::string reply;                                 // body of the 200 reply
    std::function<void(TServerMethods1Client&)> call;  // calls the method and checks its result
    const char* verb;
    std::string target;
    std::string body;
    const char* accept;
};

// The list is allocated on the heap because, with the owner flag, the proxy takes the list it is
// given. The test without that flag holds it in a unique_ptr instead.
TFDJSONDataSets* newCompanyList() {
    auto* list = new TFDJSONDataSets;
    TFDJSONDataSetsWriter::ListAdd(list, QStringLiteral("Pedidos"), kCompanies);
    return list;
}

TEST_F(ServerMethodsProxy, EveryMethodBuildsItsRequestAndReadsItsResult) {
    const std::string listReply = resultReply(dataSetListText({kCompanies}));
    // The IncluirPedido body is the list serialized with its data set named "Pedidos", the name
    // passed to ListAdd.
    const std::string orderList = [] {
        wire::DataSet named = kCompanies;
        named.name = "Pedidos";
        return dataSetListText({named});
    }();
    auto expectOneDataSet = [](TFDJSONDataSets* list) {
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(TFDJSONDataSetsReader::GetListCount(list), 1);
        EXPECT_EQ(TFDJSONDataSetsReader::GetListValue(list, 0), kCompanies);
    };
    // Cache variants return a handle whose ItemPath is the text of the reply's single element.
    auto expectCacheId = [](const std::shared_ptr<IDSRestCachedTFDJSONDataSets>& cached) {
        ASSERT_NE(cached, nullptr);
        EXPECT_EQ(cached->ItemPath(), QStringLiteral("0/1/0"));
    };
    const std::string cacheReply = resultReply(R"("0/1/0")");
    // Plain methods send Accept application/JSON, and the _Cache variants send application/rest.
    const char* json = "application/JSON";
    const char* cache = "application/rest";

    // GET methods put each argument in its own escaped path segment. An empty argument gives an
    // empty segment, as in EchoString//. POST methods name the method in escaped quotes,
    // %22...%22, and send arguments in the body. A single list or nil is sent bare, and several
    // arguments are wrapped in {"_parameters":[...]}.
    const MethodCase cases[] = {
        {"EchoString", resultReply(R"("eco")"),
         [](auto& p) { EXPECT_EQ(p.EchoString(QStringLiteral("a b/c")), QStringLiteral("eco")); }, "GET",
         kBase + "EchoString/a%20b%2Fc/", "", json},
        {"EchoString of an empty text", resultReply(R"("")"),
         [](auto& p) { EXPECT_EQ(p.EchoString(QString()), QString()); }, "GET", kBase + "EchoString//", "", json},
        {"EchoString of every byte sent literally", resultReply(R"("")"),
         [](auto& p) { p.EchoString(QStringLiteral("!\"$&'()*+,-;<=>@[]_~")); }, "GET",
         kBase + "EchoString/!\"$&'()*+,-;<=>@[]_~/", "", json},
        {"ReverseString", resultReply(R"("cba")"),
         [](auto& p) { EXPECT_EQ(p.ReverseString(QStringLiteral("abc")), QStringLiteral("cba")); }, "GET",
         kBase + "ReverseString/abc/", "", json},
        {"RetornaGrid", listReply,
         [&](auto& p) {
             // The full stop in "12.3" is escaped to %2E, while "E 1" becomes E%201.
             expectOneDataSet(p.RetornaGrid(QStringLiteral("QZT_SAD"), QStringLiteral("AD_CNPJ"),
                                            QStringLiteral("12.3"), QStringLiteral("1"), QStringLiteral("E 1")));
         },
         "GET", kBase + "RetornaGrid/QZT_SAD/AD_CNPJ/12%2E3/1/E%201/", "", json},
        {"RetornaGrid_Cache", cacheReply,
         [&](auto& p) {
             // The _Cache variants hit the same path as the plain method and differ only in the
             // Accept header.
             expectCacheId(p.RetornaGrid_Cache(QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("V"),
                                               QStringLiteral("1"), QStringLiteral("E")));
         },
         "GET", kBase + "RetornaGrid/T/C/V/1/E/", "", cache},
        {"IncluirPedido", listReply, [&](auto& p) { expectOneDataSet(p.IncluirPedido(newCompanyList())); }, "POST",
         kBase + "%22IncluirPedido%22/", orderList, json},
        {"IncluirPedido of nil", resultReply("null"),
         [](auto& p) { EXPECT_EQ(p.IncluirPedido(nullptr), nullptr); }, "POST", kBase + "%22IncluirPedido%22/",
         "null", json},
        {"IncluirPedido_Cache", cacheReply, [&](auto& p) { expectCacheId(p.IncluirPedido_Cache(newCompanyList())); },
         "POST", kBase + "%22IncluirPedido%22/", orderList, cache},
        {"RetornaCapaPedidoCliente", listReply,
         [&](auto& p) {
             expectOneDataSet(p.RetornaCapaPedidoCliente(QStringLiteral("E1"), QStringLiteral("IMEI 9")));
         },
         "GET", kBase + "RetornaCapaPedidoCliente/E1/IMEI%209/", "", json},
        {"RetornaCapaPedidoCliente_Cache", cacheReply,
         [&](auto& p) {
             expectCacheId(p.RetornaCapaPedidoCliente_Cache(QStringLiteral("E1"), QStringLiteral("35")));
         },
         "GET", kBase + "RetornaCapaPedidoCliente/E1/35/", "", cache},
        {"AtualizarValidade", R"({"result":[]})",
         [](auto& p) { p.AtualizarValidade(QStringLiteral("12"), QStringLiteral("01/02/2025")); }, "GET",
         kBase + "AtualizarValidade/12/01%2F02%2F2025/", "", json},
        {"RetornaEndereco", listReply,
         [&](auto& p) { expectOneDataSet(p.RetornaEndereco(QStringLiteral("E1"), QStringLiteral("01310-100"))); },
         "GET", kBase + "RetornaEndereco/E1/01310-100/", "", json},
        {"RetornaEndereco_Cache", cacheReply,
         [&](auto& p) { expectCacheId(p.RetornaEndereco_Cache(QStringLiteral("E1"), QStringLiteral("0"))); }, "GET",
         kBase + "RetornaEndereco/E1/0/", "", cache},
        {"ValidarCpf", resultReply("true"),
         [](auto& p) { EXPECT_TRUE(p.ValidarCpf(QStringLiteral("123.456.789-09"))); }, "GET",
         kBase + "ValidarCpf/123%2E456%2E789-09/", "", json},
        {"ValidaCNPJ", resultReply("false"),
         [](auto& p) { EXPECT_FALSE(p.ValidaCNPJ(QStringLiteral("11222333000181"))); }, "GET",
         kBase + "ValidaCNPJ/11222333000181/", "", json},
        {"SelectCloud", listReply,
         [&](auto& p) {
             // The two-byte UTF-8 character is escaped byte by byte, giving %C3%A3.
             expectOneDataSet(p.SelectCloud(QString::fromUtf8("SELECT * FROM M00 WHERE M00_FANT = 'São'")));
         },
         "GET", kBase + "SelectCloud/SELECT%20*%20FROM%20M00%20WHERE%20M00_FANT%20=%20'S%C3%A3o'/", "", json},
        {"SelectCloud with a request filter", listReply,
         [&](auto& p) { expectOneDataSet(p.SelectCloud(QStringLiteral("SELECT 1"), QStringLiteral("ss.r=1,10"))); },
         "GET", kBase + "SelectCloud/SELECT%201/?ss.r=1,10", "", json},
        {"SelectCloud_Cache", cacheReply,
         [&](auto& p) { expectCacheId(p.SelectCloud_Cache(QStringLiteral("SELECT COUNT(*) FROM M00"))); }, "GET",
         kBase + "SelectCloud/SELECT%20COUNT(*)%20FROM%20M00/", "", cache},
        {"ExecuteCloud", resultReply("true"),
         [](auto& p) { EXPECT_TRUE(p.ExecuteCloud(QStringLiteral("UPDATE X SET A='1', B=2"))); }, "GET",
         kBase + "ExecuteCloud/UPDATE%20X%20SET%20A='1',%20B=2/", "", json},
        {"UpdateImagem", resultReply("true"),
         [](auto& p) {
             // The image is not freed here, since the proxy owns what passes through it when the
             // owner flag is set.
             auto* image = new TJSONObject;
             image->AddPair(QStringLiteral("img"), QStringLiteral("AAA="));
             EXPECT_TRUE(p.UpdateImagem(image, QStringLiteral("E1"), QStringLiteral("logo")));
         },
         "POST", kBase + "%22UpdateImagem%22/", R"({"_parameters":[{"img":"AAA="},"E1","logo"]})", json},
        {"UpdateImagem of nil", resultReply("false"),
         [](auto& p) { EXPECT_FALSE(p.UpdateImagem(nullptr, QStringLiteral("E1"), QStringLiteral("x"))); }, "POST",
         kBase + "%22UpdateImagem%22/", R"({"_parameters":[null,"E1","x"]})", json},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rescripts the stub and builds a new proxy, so lastRequest is that case's only
        // request.
        script(stub, {{200, c.reply}});
        TServerMethods1Client proxy(&connection);
        c.call(proxy);
        const RecordedRequest request = stub.lastRequest();
        EXPECT_EQ(request.method, c.verb);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.header("Accept"), c.accept);
        // Content-Type is the same fixed text for GET and POST alike.
        EXPECT_EQ(request.header("Content-Type"), "text/plain;charset=UTF-8");
    }
}

TEST_F(ServerMethodsProxy, SelectCloudReadsEveryDataSetOfTheListInOrder) {
    const wire::DataSet first = companies("Primeiro", 3);
    const wire::DataSet second = companies("Segundo", 0);
    struct Case {
        const char* what;
        std::string list;
        std::vector<wire::DataSet> expected;
    };
    auto withExtraMember = [&] {
        auto list = wire::dataSetListToJson({first});
        // A numeric member inside FDataSets is skipped, so only text members are read as data
        // sets.
        list["fields"]["FDataSets"]["skipped"] = 5;
        return list.dump();
    };
    const Case cases[] = {
        {"two data sets", dataSetListText({first, second}), {first, second}},
        {"no data set", dataSetListText({}), {}},
        {"a member that is not a text", withExtraMember(), {first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script(stub, {{200, resultReply(c.list)}});
        TServerMethods1Client proxy(&connection);
        TFDJSONDataSets* list = proxy.SelectCloud(QStringLiteral("SELECT * FROM M00"));
        ASSERT_EQ(TFDJSONDataSetsReader::GetListCount(list), static_cast<int>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(TFDJSONDataSetsReader::GetListValue(list, static_cast<int>(i)), c.expected[i]);
        // Indexes outside the list raise EFDDataListError on either side, including index 0 of an
        // empty list.
        EXPECT_THROW(TFDJSONDataSetsReader::GetListValue(list, static_cast<int>(c.expected.size())), EFDDataListError);
        EXPECT_THROW(TFDJSONDataSetsReader::GetListValue(list, -1), EFDDataListError);
    }
}

TEST_F(ServerMethodsProxy, CommandIsMadeOnceAndEachCallReplacesTheLastResult) {
    // With the owner flag the command keeps each result until its next call;
    // the leak checker of the sanitizer build sees any list that is never freed.
    script(stub, {{200, resultReply(dataSetListText({kCompanies}))}});
    TServerMethods1Client proxy(&connection);
    for (int i = 0; i < 3; ++i) {
        // With the owner flag, each call frees the previous call's list, so a list must not be
        // used after the next call. %1 becomes the loop index, so the last target ends in
        // SELECT%202.
        TFDJSONDataSets* list = proxy.SelectCloud(QStringLiteral("SELECT %1").arg(i));
        EXPECT_EQ(TFDJSONDataSetsReader::GetListCount(list), 1);
    }
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].target, kBase + "SelectCloud/SELECT%202/");
}

TEST_F(ServerMethodsProxy, WithoutTheOwnerFlagTheCallerOwnsWhatPassesThrough) {
    script(stub, {{200, resultReply(dataSetListText({kCompanies}))}});
    // Passing false as the second argument turns off the owner flag.
    TServerMethods1Client proxy(&connection, false);
    EXPECT_FALSE(proxy.InstanceOwner());

    std::unique_ptr<TFDJSONDataSets> selected(proxy.SelectCloud(QStringLiteral("SELECT 1")));
    std::unique_ptr<TFDJSONDataSets> again(proxy.SelectCloud(QStringLiteral("SELECT 2")));
    // The first result is still readable after a second call, since the proxy does not free
    // earlier results without the flag.
    EXPECT_EQ(TFDJSONDataSetsReader::GetListValue(selected.get(), 0), kCompanies);  // still valid

    std::unique_ptr<TFDJSONDataSets> orders(newCompanyList());
    std::unique_ptr<TFDJSONDataSets> inserted(proxy.IncluirPedido(orders.get()));
    // The list passed in keeps its data set, so the proxy neither freed nor emptied it.
    EXPECT_EQ(TFDJSONDataSetsReader::GetListCount(orders.get()), 1);  // not freed by the proxy

    script(stub, {{200, resultReply("true")}});
    TJSONObject image;
    EXPECT_TRUE(proxy.UpdateImagem(&image, QStringLiteral("E"), QStringLiteral("T")));
    // The image passed by address stays empty, so the call did not alter it.
    EXPECT_EQ(image.ToJSON(), QStringLiteral("{}"));
}

TEST_F(ServerMethodsProxy, ProxyWithoutConnectionRaises) {
    // A proxy with a null connection raises Exception on the first call.
    TServerMethods1Client proxy(nullptr);
    EXPECT_THROW(proxy.SelectCloud(QStringLiteral("SELECT 1")), Exception);
}

TEST_F(ServerMethodsProxy, FailedUnmarshalLeavesTheProxyUsable) {
    // The first reply's result is a text, not a list, and raises WireError. The second call on the
    // same proxy must still read a one-set list.
    script(stub, {{200, resultReply(R"("not a list")")}, {200, resultReply(dataSetListText({kCompanies}))}});
    TServerMethods1Client proxy(&connection);
    EXPECT_THROW(proxy.SelectCloud(QStringLiteral("SELECT 1")), wire::WireError);
    EXPECT_EQ(TFDJSONDataSetsReader::GetListCount(proxy.SelectCloud(QStringLiteral("SELECT 1"))), 1);
}

}  // namespace
