// The month template over an in-memory table loaded with a received data set of
// the document table's columns, as the main window's report table is.
#include <gtest/gtest.h>

#include "MonthReportFixture.h"
#include "TFDMemTable.h"
#include "wire/DataSet.h"

namespace {

// A text column of fixed width.
wire::Column fixedText(const char* name, std::uint32_t size) {
    return wire::Column{name, wire::ColumnKind::Text, size, wire::FixedWidth};
}
// A column with no size and no flags.
wire::Column column(const char* name, wire::ColumnKind kind) { return wire::Column{name, kind, 0, 0}; }

// Values follow the order of the columns in received. AD_NUMERO is the fixed key prefix followed
// by numero, and AD_EMISSAO is an eight-digit year-month-day date or empty.
wire::Row documentRow(std::int64_t lanc, const char* numero, wire::Value valor, const char* emissao) {
    return {lanc, std::string("12345678000195"), std::string("2506"), valor,
            std::string("35250612345678000195650010000000") + numero, std::string("<CFe/>"), std::string("N"),
            std::int64_t{lanc}, std::string(numero), std::string("1"), std::string("1"), std::string(emissao),
            std::string("000") + numero};
}

// The document table's columns in order, plus the computed X_NUMERO.
wire::DataSet received(std::vector<wire::Row> rows) {
    // X_NUMERO is read-only and has no field in the table, so loading must cope with an extra
    // column.
    return wire::DataSet{"QZT_SAD",
                         {column("LANC", wire::ColumnKind::AutoInc), fixedText("AD_CNPJ", 14), fixedText("AD_DATA", 10),
                          column("AD_VALOR", wire::ColumnKind::Single), fixedText("AD_NUMERO", 50),
                          column("AD_XML", wire::ColumnKind::Blob), fixedText("AD_BAIXADO", 1),
                          column("AD_ID", wire::ColumnKind::Int32), fixedText("AD_NUMEROCFE", 10),
                          fixedText("AD_SERIE", 3), fixedText("AD_TIPO", 1), fixedText("AD_EMISSAO", 10),
                          wire::Column{"X_NUMERO", wire::ColumnKind::Text, 6, wire::ReadOnly}},
                         std::move(rows)};
}

class MonthReportOverMemTable : public MonthReportFixture {
protected:
    void SetUp() override {
        MonthReportFixture::SetUp();
        // The fields mirror the received columns in order. virtualData is computed rather than
        // loaded.
        table.AddField(QStringLiteral("LANC"), ftAutoInc);
        table.AddField(QStringLiteral("AD_CNPJ"), ftFixedWideChar, 14);
        table.AddField(QStringLiteral("AD_DATA"), ftFixedWideChar, 10);
        table.AddField(QStringLiteral("AD_VALOR"), ftSingle);
        table.AddField(QStringLiteral("AD_NUMERO"), ftFixedWideChar, 50);
        table.AddField(QStringLiteral("AD_XML"), ftBlob);
        table.AddField(QStringLiteral("AD_BAIXADO"), ftFixedWideChar, 1);
        table.AddField(QStringLiteral("AD_ID"), ftInteger);
        table.AddField(QStringLiteral("AD_NUMEROCFE"), ftFixedWideChar, 10);
        table.AddField(QStringLiteral("AD_SERIE"), ftFixedWideChar, 3);
        table.AddField(QStringLiteral("AD_TIPO"), ftFixedWideChar, 1);
        table.AddField(QStringLiteral("AD_EMISSAO"), ftFixedWideChar, 10);
        table.AddField(QStringLiteral("virtualData"), ftString, 10, fkCalculated);
        // Day, month and year of the eight-digit issue date.
        table.OnCalcFields = [](TFDMemTable& t) {
            // Worked example: "20250615" gives mid(6,2) = "15", mid(4,2) = "06" and mid(0,4) =
            // "2025", so the result is "15/06/2025". An empty date gives "//".
            const QString e = t.FieldByName(QStringLiteral("AD_EMISSAO")).AsString();
            t.FieldByName(QStringLiteral("virtualData"))
                .setAsString(e.mid(6, 2) + QLatin1Char('/') + e.mid(4, 2) + QLatin1Char('/') + e.mid(0, 4));
        };
        // Points the report's data link at this table rather than at the fixture's row source.
        link.SetDataSet(&table);
    }

    TFDMemTable table{QStringLiteral("mem_ArquivosXML_Relat")};
};

TEST_F(MonthReportOverMemTable, PreparesTheReceivedRowsFromTheFirst) {
    table.AppendData(received({documentRow(1, "5", 10.0, "20250615"), documentRow(2, "6", 20.5, "20250616"),
                               documentRow(3, "9", wire::Value{}, "")}));
    // The cursor is left on the last row, yet the report is expected to print from the first.
    table.Last();
    const PreparedPages& pages = prepare();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(textsOf(pages[0], "Memo4"), (QStringList{"15/06/2025", "16/06/2025", "//"}));
    EXPECT_EQ(textsOf(pages[0], "Memo5"), (QStringList{"5", "6", "9"}));
    EXPECT_EQ(textsOf(pages[0], "Memo3"), (QStringList{"001", "001", "001"}));
    // The row without a value prints 0.00.
    EXPECT_EQ(textsOf(pages[0], "frxDBDataset1AD_VALOR"), (QStringList{"10.00", "20.50", "0.00"}));
    EXPECT_EQ(textsOf(pages[0], "Memo2").first(), QStringLiteral("352506123456780001956500100000005"));
    // 10.00 + 20.50 + 0 gives 30.50.
    EXPECT_EQ(textsOf(pages[0], "Memo13"), QStringList{QStringLiteral("30.50")});
    EXPECT_EQ(link.DataSet(), &table);
    EXPECT_TRUE(table.Active());  // the report leaves the table open
}

TEST_F(MonthReportOverMemTable, ClosedOrEmptyTableGivesTheHeaderAlone) {
    table.AppendData(received({}));
    // 11 objects is the page without any data rows.
    EXPECT_EQ(prepare().at(0).objects.size(), 11u);
    // A closed table must give the same header-only page.
    table.Close();
    const PreparedPages& pages = prepare();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].objects.size(), 11u);
}

}  // namespace
