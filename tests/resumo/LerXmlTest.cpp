// Reading sale files into the two tables: what each kind of file yields, and
// whether the read fails, under a "," and a "." decimal separator.
#include <gtest/gtest.h>

#include <QLocale>

#include "ResumoTestSupport.h"
#include "TFormatSettings.h"

namespace {

const QString kSale = QStringLiteral("000123");

// fails is what ReadFails must return; docs and items are the full table contents expected
// afterwards.
struct ReadCase {
    const char* name;
    const char* fixture;  // a file under tests/data/cfe, or nullptr to write `xml`
    QByteArray xml;
    bool fails;
    std::vector<DocRow> docs;
    std::vector<ItemRow> items;
};

CfeSale SaleWith(std::function<void(CfeSale&)> change) {
    // Starts from the default sale, which, as the cases show, reads as number 000100 dated
    // 19/03/2021, value 10.0, one 5102 item of 10.0.
    CfeSale sale;
    change(sale);
    return sale;
}

std::vector<ReadCase> ReadCases() {
    const QString n = QStringLiteral("000100");
    const QString d = QStringLiteral("19/03/2021");
    // Items are written before the payment group is checked, so a failing payment still leaves
    // item rows but no document row. An item with an empty CFOP or vItem ends the item list. Texts
    // are cut to 9 characters for the number and 5 for the CFOP. The date takes positions 6–7, 4–5
    // and 0–3 as day, month and year: "2021-03-19" gives "3-/-0/2021" and "202103" gives
    // "/03/2021".
    return {
        {"three items", "venda_tres_itens.xml", {}, false,
         {{kSale, 45.9, d, ""}},
         {{kSale, "5102", 25.5}, {kSale, "5102", 8.4}, {kSale, "5405", 12.0}}},
        {"no payment group", "venda_sem_pagamento.xml", {}, false,
         {},
         {{"000130", "5102", 10.0}, {"000130", "5405", 5.5}}},
        {"cMP not an integer", "venda_cmp_invalido.xml", {}, true,
         {},
         {{"000131", "5102", 10.0}, {"000131", "5405", 5.5}}},
        {"two cMP one vMP", "venda_dois_cmp.xml", {}, true, {}, {{"000132", "5102", 20.0}}},
        {"five CFOP three vItem", "venda_cinco_cfop.xml", {}, false,
         {{"000133", 6.0, d, ""}},
         {{"000133", "5102", 1.0}, {"000133", "5102", 2.0}, {"000133", "5405", 3.0}}},
        {"second vItem not a number", "venda_vitem_invalido.xml", {}, false,
         {{"000134", 14.0, d, ""}},
         {{"000134", "5102", 4.0}}},
        {"vCFe 1.234.56 with payment", "venda_vcfe_invalido.xml", {}, true, {}, {{"000135", "5102", 1234.56}}},
        {"vCFe 1.234.56 without payment", "venda_vcfe_invalido_sem_pagamento.xml", {}, false,
         {},
         {{"000136", "5102", 1234.56}}},
        {"empty file", "vazio.xml", {}, false, {}, {}},
        {"not well-formed", "malformado.xml", {}, true, {}, {}},
        {"NFC-e without vItem", "nfce_sem_vitem.xml", {}, false, {}, {}},
        {"NFC-e with vItem", "nfce_com_vitem.xml", {}, false, {}, {{"", "5102", 25.5}, {"", "5405", 12.0}}},
        {"no nCFe and no dEmi", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.nCFe.reset(); s.dEmi.reset(); })),
         false, {{"", 10.0, "//", ""}}, {{"", "5102", 10.0}}},
        {"no vCFe", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.vCFe.reset(); })), false,
         {{n, std::nullopt, d, ""}}, {{n, "5102", 10.0}}},
        {"empty vCFe element", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.vCFe = ""; })), true, {}, {}},
        {"empty nCFe element", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.nCFe = ""; })), true, {}, {}},
        {"empty CFOP element on item 2", nullptr,
         SaleXml(SaleWith([](CfeSale& s) { s.items = {{"5102", "1.00"}, {"", "2.00"}, {"5405", "3.00"}}; })), false,
         {{n, 10.0, d, ""}}, {{n, "5102", 1.0}}},
        {"empty vItem element on item 1", nullptr,
         SaleXml(SaleWith([](CfeSale& s) { s.items = {{"5102", ""}, {"5405", "3.00"}}; })), false,
         {{n, 10.0, d, ""}}, {}},
        {"empty cMP element", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.payments = {{"", "10.00"}}; })), true,
         {}, {{n, "5102", 10.0}}},
        {"vMP not a number", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.payments = {{"01", "dez"}}; })), true,
         {}, {{n, "5102", 10.0}}},
        {"vTroco not a number", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.change = {"0.50", "x"}; })), true,
         {}, {{n, "5102", 10.0}}},
        {"vTroco alone is no payment group", nullptr,
         SaleXml(SaleWith([](CfeSale& s) { s.payments.clear(); s.change = {"x"}; })), false,
         {}, {{n, "5102", 10.0}}},
        {"two payments and change", nullptr,
         SaleXml(SaleWith([](CfeSale& s) { s.payments = {{"01", "5.00"}, {"03", "6.00"}}; s.change = {"1.00"}; })),
         false, {{n, 10.0, d, ""}}, {{n, "5102", 10.0}}},
        {"cMP with blanks and sign", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.payments = {{" +1", "10"}}; })),
         false, {{n, 10.0, d, ""}}, {{n, "5102", 10.0}}},
        {"no items", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.items.clear(); })), false, {{n, 10.0, d, ""}}, {}},
        {"texts cut to their field", nullptr,
         SaleXml(SaleWith([](CfeSale& s) { s.nCFe = "1234567890"; s.items = {{"510299", "1.00"}}; })), false,
         {{"123456789", 10.0, d, ""}}, {{"123456789", "51029", 1.0}}},
        {"short dEmi", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.dEmi = "202103"; })), false,
         {{n, 10.0, "/03/2021", ""}}, {{n, "5102", 10.0}}},
        {"dEmi not validated", nullptr, SaleXml(SaleWith([](CfeSale& s) { s.dEmi = "2021-03-19"; })), false,
         {{n, 10.0, "3-/-0/2021", ""}}, {{n, "5102", 10.0}}},
    };
}

class ReadSaleTest : public ::testing::TestWithParam<const char*> {
protected:
    // Each case runs once per locale, checking that numbers in the file do not follow the decimal
    // separator.
    void SetUp() override { TFormatSettings::useLocale(QLocale(QString::fromLatin1(GetParam()))); }
    // pt_BR is put back so later tests start from it.
    void TearDown() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
};

TEST_P(ReadSaleTest, EachKindOfFileYieldsItsRows) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const QString path = c.fixture ? CfeFixture(c.fixture) : folder.Write(QStringLiteral("venda.xml"), c.xml);
        TFmResumo form;
        EXPECT_EQ(ReadFails(form, path), c.fails);
        // A failed read must not leave the document table in an edit or insert state.
        EXPECT_EQ(form.memTable_Docto->State(), dsBrowse) << "no row left half-written";
        EXPECT_EQ(DocRows(form), c.docs);
        EXPECT_EQ(ItemRows(form), c.items);
    }
}

TEST_P(ReadSaleTest, ManyItemsGiveOneRowEach) {
    CfeSale sale;
    sale.items.clear();
    // Odd i gets 5102 and even i 5405; each value is i plus 0.25, so "1.25" through "150.25".
    for (int i = 1; i <= 150; ++i)
        sale.items.push_back({i % 2 ? QStringLiteral("5102") : QStringLiteral("5405"), QStringLiteral("%1.25").arg(i)});
    ScratchFolder folder;
    TFmResumo form;
    ASSERT_FALSE(ReadFails(form, folder.Write(QStringLiteral("venda.xml"), SaleXml(sale))));
    const std::vector<ItemRow> items = ItemRows(form);
    ASSERT_EQ(items.size(), 150u);
    double sum = 0;
    for (const ItemRow& item : items) sum += item.valor;
    // 1 + … + 150 = 11325 plus 150 × 0.25 = 37.5, so 11362.5.
    EXPECT_DOUBLE_EQ(sum, 150 * 151 / 2 + 150 * 0.25);
    EXPECT_EQ(DocRows(form).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Locales, ReadSaleTest,
                         ::testing::Values("pt_BR", "en_US"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names become ptBR and enUS.
                             return QString::fromLatin1(info.param).remove(QLatin1Char('_')).toStdString();
                         });

TEST(ReadXml, LastElementOfATagWins) {
    ScratchFolder folder;
    QByteArray xml = SaleXml(CfeSale{});
    // Two nCFe elements and a second vCFe after the first; the later one of each is kept.
    xml.replace("<nCFe>000100</nCFe>", "<nCFe>000001</nCFe><nCFe>000002</nCFe>");
    xml.replace("</total>", "<vCFe>99.00</vCFe></total>");
    TFmResumo form;
    ASSERT_FALSE(ReadFails(form, folder.Write(QStringLiteral("venda.xml"), xml)));
    EXPECT_EQ(DocRows(form), (std::vector<DocRow>{{"000002", 99.0, "19/03/2021", ""}}));
}

TEST(ReadXml, FileThatCannotBeOpenedFails) {
    ScratchFolder folder;
    TFmResumo form;
    EXPECT_TRUE(ReadFails(form, folder.Path(QStringLiteral("missing.xml"))));
    EXPECT_TRUE(DocRows(form).empty());
}

TEST(ReadXml, ReadsAddToWhatTheTablesHold) {
    TFmResumo form;
    for (const char* name : {"venda_tres_itens.xml", "venda_cmp_invalido.xml", "venda_sem_pagamento.xml"})
        ReadFails(form, CfeFixture(name));
    const std::vector<DocRow> docs = DocRows(form);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].numero, "000123");
    EXPECT_EQ(ItemRows(form).size(), 7u);
}

TEST(ReadXml, KeepsTheFileInTheMemoAndTheDocument) {
    TFmResumo form;
    const QString path = CfeFixture("venda_tres_itens.xml");
    ASSERT_FALSE(ReadFails(form, path));
    // The memo holds the file line by line, the XML declaration first.
    EXPECT_EQ(form.Memo1->Lines().Strings(0), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_GT(form.Memo1->Lines().Count(), 100);
    EXPECT_TRUE(form.XMLDocument1.Active());
    EXPECT_EQ(form.XMLDocument1.FileName(), path);
}

// A failed document row is not kept half-written: the next append does not
// store the row that held only its number.
TEST(ReadXml, FailedDocumentRowIsDropped) {
    TFmResumo form;
    EXPECT_TRUE(ReadFails(form, CfeFixture("venda_vcfe_invalido.xml")));
    EXPECT_FALSE(ReadFails(form, CfeFixture("venda_tres_itens.xml")));
    EXPECT_EQ(DocRows(form), (std::vector<DocRow>{{"000123", 45.9, "19/03/2021", ""}}));
}

TEST(ReadXml, ClosedDocumentTableIsOpened) {
    TFmResumo form;
    // Reading must reopen a closed document table rather than fail.
    form.memTable_Docto->Close();
    ASSERT_FALSE(ReadFails(form, CfeFixture("venda_tres_itens.xml")));
    EXPECT_TRUE(form.memTable_Docto->Active());
    EXPECT_EQ(DocRows(form).size(), 1u);
}

// Moving in memTable_Docto shows exactly the items of the current document.
TEST(AfterScroll, FiltersItemsToTheCurrentDocument) {
    TFmResumo form;
    // The quote in 12'3 checks that the item filter tolerates it.
    for (const QString& number : {QStringLiteral("000001"), QStringLiteral("000002"), QStringLiteral("12'3")}) {
        AddDoc(form, {number, 1.0, "01/01/2021", ""});
        AddItem(form, {number, "5102", 1.0});
        AddItem(form, {number, "5405", 2.0});
    }
    // Sorting after 000004 when read as text, 12'3 is the one Last reaches, not the last one
    // added.
    AddDoc(form, {"000004", 0.0, "01/01/2021", ""});  // no items
    AddItem(form, {"", "5102", 3.0});                  // an NFC-e item without number

    TFDMemTable& docs = *form.memTable_Docto;
    struct Move {
        const char* name;
        std::function<void()> move;
        QString number;
        int items;
    };
    const std::vector<Move> moves = {
        {"First", [&] { docs.First(); }, "000001", 2},
        {"Next", [&] { docs.Next(); }, "000002", 2},
        {"Last", [&] { docs.Last(); }, "12'3", 2},
        {"Prior", [&] { docs.Prior(); }, "000004", 0},
        {"Locate", [&] { docs.Locate(QStringLiteral("CZ_NUMDOC"), QStringLiteral("000002")); }, "000002", 2},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        m.move();
        EXPECT_EQ(form.memTable_DoctoCZ_NUMDOC->AsString(), m.number);
        TFDMemTable& items = *form.memTable_CFOP;
        EXPECT_TRUE(items.Filtered());
        EXPECT_EQ(items.RecordCount(), m.items);
        // Every visible item must carry the current document's number.
        for (items.First(); !items.Eof(); items.Next()) EXPECT_EQ(form.memTable_CFOPNumero->AsString(), m.number);
    }
}

TEST(AfterScroll, EmptyNumberShowsItemsWithoutNumber) {
    TFmResumo form;
    AddItem(form, {"", "5102", 3.0});
    AddItem(form, {"000001", "5102", 1.0});
    AddDoc(form, {"", 0.0, "//", ""});
    form.memTable_Docto->First();
    // An empty number filters for an empty Numero, showing the numberless item only.
    EXPECT_EQ(form.memTable_CFOP->Filter(), "Numero=''");
    EXPECT_EQ(form.memTable_CFOP->RecordCount(), 1);
}

}  // namespace
