// The report table of the main window: its stored definitions, the calculated
// issue date, and the month report prepared over a received month.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TFDMemTable.h"
#include "TfrxReport.h"
#include "UnMain.h"
#include "WireCodec.h"

namespace {

// A received month of documents with the columns of the cloud document table.
wire::DataSet Documents(const std::vector<std::pair<std::string, std::string>>& numbersAndDates) {
    using wire::ColumnKind;
    // Builds twelve columns in the order and kinds of the cloud document table. Each row gets LANC
    // counting up from 1, a fixed CNPJ and month 2506, value 10.0, "CFe" plus the number as
    // AD_NUMERO, null AD_BAIXADO and AD_ID, the number as AD_NUMEROCFE, and the given AD_EMISSAO.
    wire::DataSet ds;
    ds.columns = {{"LANC", ColumnKind::AutoInc, 0, 0},          {"AD_CNPJ", ColumnKind::Text, 14, wire::FixedWidth},
                  {"AD_DATA", ColumnKind::Text, 10, wire::FixedWidth}, {"AD_VALOR", ColumnKind::Single, 0, 0},
                  {"AD_NUMERO", ColumnKind::Text, 50, wire::FixedWidth}, {"AD_XML", ColumnKind::Blob, 0, 0},
                  {"AD_BAIXADO", ColumnKind::Text, 1, wire::FixedWidth}, {"AD_ID", ColumnKind::Int32, 0, 0},
                  {"AD_NUMEROCFE", ColumnKind::Text, 10, wire::FixedWidth}, {"AD_SERIE", ColumnKind::Text, 3, wire::FixedWidth},
                  {"AD_TIPO", ColumnKind::Text, 1, wire::FixedWidth}, {"AD_EMISSAO", ColumnKind::Text, 10, wire::FixedWidth}};
    std::int64_t lanc = 1;
    for (const auto& [number, date] : numbersAndDates)
        ds.rows.push_back({lanc++, std::string("11111111000111"), std::string("2506"), 10.0, "CFe" + number,
                           std::string("<a/>"), wire::Value{}, wire::Value{}, number, std::string("1"),
                           std::string("0"), date});
    return ds;
}

}  // namespace

// From window creation the report table is open and empty, with 13 fields, including virtualData
// but not X_NUMERO.
TEST(ReportTable, OpenFromStartWithItsDefinitionsAndNoRows) {
    Windows windows(ClosedPort());
    TFDMemTable* t = FmMain->mem_ArquivosXML_Relat;
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(t->FieldCount(), 13);
    EXPECT_EQ(t->FindField(QStringLiteral("X_NUMERO")), nullptr);
    EXPECT_NE(t->FindField(QStringLiteral("virtualData")), nullptr);
}

TEST(ReportTable, IssueDateIsComputedForEveryRowRead) {
    Windows windows(ClosedPort());
    TFDMemTable* t = FmMain->mem_ArquivosXML_Relat;
    t->Close();
    t->AppendData(Documents({{"1", "20250615"}, {"2", ""}, {"3", "202506"}, {"4", "2025061"}}));
    QStringList dates;
    for (t->First(); !t->Eof(); t->Next()) dates << t->FieldByName(QStringLiteral("virtualData")).AsString();
    // virtualData rearranges the yyyymmdd text as day/month/year, and missing characters simply
    // drop out. "20250615" gives "15/06/2025", "" gives "//", "202506" gives "/06/2025", and
    // "2025061" gives "1/06/2025".
    EXPECT_EQ(dates, (QStringList{"15/06/2025", "//", "/06/2025", "1/06/2025"}));
}

// Preparing the report over two rows gives one page whose texts include both formatted dates and
// the total 20.00, the sum of the two values of 10.0.
TEST(ReportTable, MonthReportListsTheRowsWithTheirDates) {
    Windows windows(ClosedPort());
    TFDMemTable* t = FmMain->mem_ArquivosXML_Relat;
    t->Close();
    t->AppendData(Documents({{"5", "20250601"}, {"6", "20250602"}}));
    FmMain->frxReport1->PrepareReport(true);
    ASSERT_EQ(FmMain->frxReport1->preparedPages().size(), 1u);
    QStringList texts;
    for (const auto& object : FmMain->frxReport1->preparedPages().front().objects) texts << object.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("01/06/2025"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("02/06/2025")));
    EXPECT_TRUE(texts.contains(QStringLiteral("20.00"))) << "the total of the values";
}

// The timer fires at the first point where the outer fill lets events run. The nested Button1Click
// then sees Busy() true and neither clears nor fills the list, while the outer fill completes and
// clears Busy.
TEST(LongActions, AClickDuringTheCompanyListStartsNothing) {
    testsupport::ServerProcess server(TestOptions());
    Windows windows(server.port());
    FmMain->Edit_Email->setText(QString::fromLatin1(server::demo::kDemoUserEmail));
    FmMain->Edit_EmailExit(FmMain->Edit_Email);
    int nestedRows = -1;
    bool busyInside = false;
    // Runs at the fill's first pumping point, as a second click would.
    QTimer::singleShot(0, [&] {
        busyInside = FmMain->Busy();
        FmMain->Button1Click(FmMain->Button1);
        nestedRows = FmMain->ListView_empresa->Items().Count();
    });
    FmMain->Button1Click(FmMain->Button1);
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(nestedRows, 0) << "the nested click neither cleared nor filled the list";
    EXPECT_GT(FmMain->ListView_empresa->Items().Count(), 0);
    EXPECT_FALSE(FmMain->Busy());
}
