// Cancellation files: which road a file takes, what a cancellation does to the
// sale read before it, and what it leaves alone.
#include <gtest/gtest.h>

#include "ResumoTestSupport.h"

namespace {

// The file name holds "CFeC", so reading it takes the cancellation road.
const char* const kCancellation = "CFeCanc35210311111111000191599000012340001246543210.xml";

// The row the cancellation itself writes, the same in every order below.
const DocRow kCancellationRow{"000124", 0.0, "20/03/2021", "CANCELAMENTO DO CFE 000123"};

struct OrderCase {
    const char* name;
    // Each file is a function of the scratch folder, so fixtures and files written on the spot go
    // in one list.
    std::vector<std::function<QString(ScratchFolder&)>> files;
    std::vector<DocRow> docs;
    std::vector<ItemRow> items;
};

// Adapts CfeFixture to the folder-taking signature; the folder is ignored.
QString Fixture(const char* name, ScratchFolder&) { return CfeFixture(name); }

TEST(Cancellation, ResultDependsOnTheOrderOfTheFiles) {
    using namespace std::placeholders;
    const auto sale = std::bind(Fixture, "venda_tres_itens.xml", _1);
    const auto cancellation = std::bind(Fixture, kCancellation, _1);
    const auto otherSale = std::bind(Fixture, "venda_sem_pagamento.xml", _1);
    // Same number as the cancelled sale, but with no payment group, so the sale road writes items
    // and no document row.
    const auto saleWithoutPayment = [](ScratchFolder& f) {
        CfeSale s;
        s.nCFe = QStringLiteral("000123");
        s.payments.clear();
        s.items = {{QStringLiteral("5102"), QStringLiteral("1.00")}, {QStringLiteral("5405"), QStringLiteral("2.00")}};
        return f.Write(QStringLiteral("venda.xml"), SaleXml(s));
    };
    const std::vector<ItemRow> saleItems = {
        {"000123", "5102", 25.5}, {"000123", "5102", 8.4}, {"000123", "5405", 12.0}};
    // A cancellation only changes rows read before it: after the sale it zeroes the value, marks
    // the row and removes its items; read first, it leaves the later sale whole at 45.9 with its
    // three items. Items of sale 000130 survive because their number differs.
    const std::vector<OrderCase> cases = {
        {"sale, then its cancellation", {sale, cancellation},
         {{"000123", 0.0, "19/03/2021", "CANCELADO PELO DO CFE 000124"}, kCancellationRow}, {}},
        {"cancellation, then its sale", {cancellation, sale},
         {{"000123", 45.9, "19/03/2021", ""}, kCancellationRow}, saleItems},
        {"sale without payment group, then its cancellation", {saleWithoutPayment, cancellation},
         {kCancellationRow}, {}},
        {"other documents keep their rows", {otherSale, sale, cancellation},
         {{"000123", 0.0, "19/03/2021", "CANCELADO PELO DO CFE 000124"}, kCancellationRow},
         {{"000130", "5102", 10.0}, {"000130", "5405", 5.5}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        TFmResumo form;
        for (const auto& file : c.files) EXPECT_FALSE(ReadFails(form, file(folder)));
        EXPECT_EQ(DocRows(form), c.docs);
        EXPECT_EQ(ItemRows(form), c.items);
        // Reads must leave the items table unfiltered, whatever the cancellation touched.
        EXPECT_FALSE(form.memTable_CFOP->Filtered());
    }
}

// The road is chosen by "CFeC" (that exact case) in the file name without its
// folder and its last extension.
TEST(Cancellation, RoadChosenByTheFileNameAlone) {
    struct Case {
        const char* path;
        bool cancellation;
    };
    // Only the name counts: "cfec/" is a folder, an upper-case .XML is still the last extension,
    // "CFeC.xml.bak" keeps "CFeC.xml" after dropping ".bak", "venda.CFeC" loses CFeC as its
    // extension, lower-case "cfec" does not match, and text before a slash or backslash is a
    // folder.
    const std::vector<Case> cases = {
        {"cfec/CFeCanc35210311111111000191599000012340001246543210.XML", true},
        {"CFeCanc1.xml", true},
        {"xCFeCy.xml", true},
        {"CFeC.xml.bak", true},
        {"CFeCanc", true},
        {"cfecanc35210311111111000191599000012340001246543210.xml", false},
        {"CFeC_pasta/venda.xml", false},
        {"venda.CFeC", false},
        {"pasta CFeC\\venda.xml", false},
    };
    // One cancellation text for every path, so only the road taken can change the row count.
    const QByteArray xml = CancellationXml(QStringLiteral("000124"), QStringLiteral("CFe") + SaleKey("000123"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScratchFolder folder;
        TFmResumo form;
        EXPECT_FALSE(ReadFails(form, folder.Write(QString::fromLatin1(c.path), xml)));
        // The sale road finds no payment group in a cancellation: it writes nothing.
        EXPECT_EQ(DocRows(form).size(), c.cancellation ? 1u : 0u);
    }
}

// Without a cancelled number there is nothing to match: documents and items
// read without a number (an NF-e, a sale without nCFe) must stay as they are.
TEST(Cancellation, WithoutCancelledNumberTouchesNoOtherRow) {
    struct Case {
        const char* name;
        QByteArray xml;
        DocRow row;
    };
    // With no number, the description ends after "CFE " and the empty date reads as "//".
    const std::vector<Case> cases = {
        {"no chCanc attribute", CancellationXml(QStringLiteral("000124"), std::nullopt),
         {"000124", 0.0, "20/03/2021", "CANCELAMENTO DO CFE "}},
        {"text ends before the number", QByteArray("<CFeCanc chCanc=\"\"><nCFe>000200</nCFe></CFeCanc>"),
         {"000200", 0.0, "//", "CANCELAMENTO DO CFE "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        TFmResumo form;
        CfeSale withoutNumber;
        withoutNumber.nCFe.reset();
        // The NFC-e fixture adds two numberless items and the numberless sale a third, the three
        // rows a careless match on an empty number would hit.
        ASSERT_FALSE(ReadFails(form, CfeFixture("nfce_com_vitem.xml")));
        ASSERT_FALSE(ReadFails(form, folder.Write(QStringLiteral("venda.xml"), SaleXml(withoutNumber))));
        const std::vector<ItemRow> items = ItemRows(form);
        ASSERT_EQ(items.size(), 3u);

        EXPECT_FALSE(ReadFails(form, folder.Write(QStringLiteral("CFeCanc1.xml"), c.xml)));
        // The numberless sale keeps its value of 10.0 and gets no mark.
        EXPECT_EQ(DocRows(form), (std::vector<DocRow>{{"", 10.0, "19/03/2021", ""}, c.row}));
        EXPECT_EQ(ItemRows(form), items);
    }
}

TEST(Cancellation, NumberWithQuoteMatchesItsItems) {
    ScratchFolder folder;
    TFmResumo form;
    CfeSale sale;
    // The quote must not break matching: the sale is marked and its items removed.
    sale.nCFe = QStringLiteral("ab'cd1");
    ASSERT_FALSE(ReadFails(form, folder.Write(QStringLiteral("venda.xml"), SaleXml(sale))));
    ASSERT_FALSE(ReadFails(form, folder.Write(QStringLiteral("CFeCanc9.xml"),
                                              CancellationXml(QStringLiteral("000300"),
                                                              QStringLiteral("CFe") + SaleKey("ab'cd1")))));
    EXPECT_EQ(DocRows(form), (std::vector<DocRow>{{"000300", 0.0, "20/03/2021", "CANCELAMENTO DO CFE ab'cd1"},
                                                  {"ab'cd1", 0.0, "19/03/2021", "CANCELADO PELO DO CFE 000300"}}));
    EXPECT_TRUE(ItemRows(form).empty());
}

TEST(Cancellation, FailedReadWritesNothing) {
    struct Case {
        const char* name;
        QByteArray xml;
    };
    const std::vector<Case> cases = {
        {"empty nCFe element", CancellationXml(QString(), QStringLiteral("CFe") + SaleKey("000123"))},
        {"not well-formed", QByteArray("<CFeCanc><infCFe chCanc=\"CFe1\">")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        TFmResumo form;
        ASSERT_FALSE(ReadFails(form, CfeFixture("venda_tres_itens.xml")));
        // Both texts fail to read, and the earlier sale's row and three items must stay exactly as
        // they were.
        EXPECT_TRUE(ReadFails(form, folder.Write(QStringLiteral("CFeCanc1.xml"), c.xml)));
        EXPECT_EQ(DocRows(form), (std::vector<DocRow>{{"000123", 45.9, "19/03/2021", ""}}));
        EXPECT_EQ(ItemRows(form).size(), 3u);
    }
}

}  // namespace
