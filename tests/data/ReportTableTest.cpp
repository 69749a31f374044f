// The report table: persistent fields bound by name at every load, a received
// column without a field object, and the calculated issue date.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "DataTestSupport.h"

using namespace datatest;
using wire::ColumnKind;

namespace {

// Up to `count` characters from the 1-based `position`; nothing past the end of the text.
QString copy(const QString& text, int position, int count) { return text.mid(position - 1, count); }

// Fixture for a report table: twelve data columns have both a definition and a persistent field
// object, X_NUMERO has only a definition, and virtualData is calculated from AD_EMISSAO. The table
// is opened empty in SetUp, and each test reloads it through load.
class ReportTable : public ::testing::Test {
protected:
    void SetUp() override {
        table.setName(QStringLiteral("mem_ArquivosXML_Relat"));
        table.ResourceOptions.Persistent = true;
        table.CachedUpdates = true;
        const std::tuple<const char*, TFieldType, int> fields[] = {
            {"LANC", ftAutoInc, 0},         {"AD_CNPJ", ftFixedWideChar, 14},  {"AD_DATA", ftFixedWideChar, 10},
            {"AD_VALOR", ftSingle, 0},      {"AD_NUMERO", ftFixedWideChar, 50}, {"AD_XML", ftBlob, 0},
            {"AD_BAIXADO", ftFixedWideChar, 1}, {"AD_ID", ftInteger, 0},       {"AD_NUMEROCFE", ftFixedWideChar, 10},
            {"AD_SERIE", ftFixedWideChar, 3}, {"AD_TIPO", ftFixedWideChar, 1}, {"AD_EMISSAO", ftFixedWideChar, 10},
        };
        // Each entry is both defined and given a field object; with X_NUMERO defined only and
        // virtualData added as a field only, both FieldCount and the definition count come to 13.
        for (const auto& [name, type, size] : fields) {
            table.FieldDefs().Add(name, type, size);
            table.AddField(name, type, size);
        }
        table.FieldDefs().Add("X_NUMERO", ftWideString, 6);
        virtualData = table.AddField("virtualData", ftString, 10, fkCalculated);
        // The pointer stays valid across loads, because the field objects are bound again by name
        // rather than recreated.
        emission = table.FindField("AD_EMISSAO");
        // Turns YYYYMMDD into DD/MM/YYYY: "20250615" gives copy(e,7,2) = "15", copy(e,5,2) = "06"
        // and copy(e,1,4) = "2025", so "15/06/2025". Short texts give empty pieces ("" gives "//",
        // "202506" gives "/06/2025"), and characters after the eighth are ignored.
        table.OnCalcFields = [this](TFDMemTable&) {
            ++calculations;
            const QString e = emission->AsString();
            virtualData->setAsString(copy(e, 7, 2) + "/" + copy(e, 5, 2) + "/" + copy(e, 1, 4));
        };
        table.Open();
    }

    // The same order as the fields declared in SetUp, with X_NUMERO last, so a row built by `row`
    // lines up with it.
    static std::vector<wire::Column> columns() {
        return {column("LANC", ColumnKind::AutoInc), text("AD_CNPJ", 14, true),  text("AD_DATA", 10, true),
                column("AD_VALOR", ColumnKind::Single), text("AD_NUMERO", 50, true), column("AD_XML", ColumnKind::Blob),
                text("AD_BAIXADO", 1, true), column("AD_ID", ColumnKind::Int32), text("AD_NUMEROCFE", 10, true),
                text("AD_SERIE", 3, true), text("AD_TIPO", 1, true), text("AD_EMISSAO", 10, true),
                text("X_NUMERO", 6)};
    }

    // `lanc` fills both LANC and AD_ID, and X_NUMERO gets the first six characters of `number`.
    static wire::Row row(std::int64_t lanc, const std::string& number, double value, const std::string& emission,
                         const std::string& xml = "<CFe/>") {
        return {num(lanc), str("11111111000111"), str("2506"), real(value), str("CFe3525" + number), str(xml),
                str("N"), num(lanc), str(number), str("1"), str("1"), str(emission), str(number.substr(0, 6))};
    }

    // Closing first makes AppendData load into a closed table, which reopens it with only the new
    // rows.
    void load(const wire::DataSet& data) {
        table.Close();
        table.AppendData(data);
        table.First();
    }

    TFDMemTable table;
    TField* virtualData = nullptr;
    TField* emission = nullptr;
    int calculations = 0;
};

}  // namespace

TEST_F(ReportTable, OpenFromStartWithItsDefinitionsAndNoRows) {
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_EQ(table.FieldCount(), 13);
    EXPECT_EQ(table.FieldDefs().Count(), 13);
    EXPECT_EQ(virtualData->AsString(), QString());
    // The table has no rows, so the calculation event has not run.
    EXPECT_EQ(calculations, 0);  // no row, nothing to calculate
    EXPECT_EQ(table.FetchOptions.Mode, fmAll);
    EXPECT_TRUE(table.ResourceOptions.SilentMode);
    EXPECT_FALSE(table.UpdateOptions.CheckRequired);
    EXPECT_TRUE(table.UpdateOptions.AutoCommitUpdates);
}

TEST_F(ReportTable, TheCalculatedDateIsComputedForEveryRowRead) {
    load(dataSet(columns(), {row(1, "000012", 10, "20250615"), row(2, "000013", 20.5, ""),
                             row(3, "000014", 0.25, "202506"), row(4, "000015", 1, "2025061599")}));
    QStringList dates;
    for (table.First(); !table.Eof(); table.Next()) dates << table.FieldByName("virtualData").AsString();
    EXPECT_EQ(dates, QStringList({"15/06/2025", "//", "/06/2025", "15/06/2025"}));
    // One calculation per row visited; a second read of the same row in this loop does not add to
    // the count.
    EXPECT_EQ(calculations, 4);
    EXPECT_EQ(virtualData->DataType(), ftString);
    EXPECT_EQ(virtualData->FieldKind(), fkCalculated);
}

TEST_F(ReportTable, PersistentFieldsRebindByNameAtEveryLoad) {
    // Under the Brazilian settings the decimal separator is a comma, hence "12,5".
    RegionalSettings settings(RegionalSettings::brazil());
    TField* value = table.FindField("AD_VALOR");
    load(dataSet(columns(), {row(1, "000012", 12.5, "20250615")}));
    EXPECT_EQ(value->AsString(), QStringLiteral("12,5"));

    // The same columns in another order: the field objects follow the names.
    std::vector<wire::Column> reversed = columns();
    std::reverse(reversed.begin(), reversed.end());
    wire::Row reversedRow = row(7, "000099", 3.25, "20241231");
    std::reverse(reversedRow.begin(), reversedRow.end());
    load(dataSet(reversed, {reversedRow}));
    // After the reversed load the same field object is found and shows the new row's value.
    EXPECT_EQ(table.FindField("AD_VALOR"), value);
    EXPECT_EQ(value->AsString(), QStringLiteral("3,25"));
    EXPECT_EQ(table.FieldByName("AD_NUMEROCFE").AsString(), QStringLiteral("000099"));
    EXPECT_EQ(table.FieldByName("LANC").AsInteger(), 7);
    EXPECT_EQ(virtualData->AsString(), QStringLiteral("31/12/2024"));
    // Field positions follow the declaration order of the field objects, not the order of the
    // received columns.
    EXPECT_EQ(table.Fields(12).FieldName(), QStringLiteral("virtualData"));
    EXPECT_EQ(table.Fields(3).FieldName(), QStringLiteral("AD_VALOR"));
}

TEST_F(ReportTable, AReceivedColumnWithoutAFieldObjectIsOnlyInTheDefinitions) {
    load(dataSet(columns(), {row(1, "000012", 1, "20250615")}));
    EXPECT_GE(table.FieldDefs().IndexOf("X_NUMERO"), 0);
    EXPECT_EQ(table.FindField("X_NUMERO"), nullptr);
    EXPECT_THROW(table.FieldByName("X_NUMERO"), EFDException);
    EXPECT_EQ(table.FieldCount(), 13);
}

TEST_F(ReportTable, BlobBytesComeOutAsStored) {
    // The length is given so the embedded zero byte and everything after it are kept.
    const std::string xml("<CFe>\r\n\0\xFF\xE9</CFe>", 16);
    load(dataSet(columns(), {row(1, "000012", 1, "20250615", xml)}));
    const QByteArray bytes = table.FieldByName("AD_XML").AsBytes();
    EXPECT_EQ(bytes, QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
    const QString text = table.FieldByName("AD_XML").AsString();
    ASSERT_EQ(text.size(), 16);
    // Each byte becomes one character of the same code, so the text has 16 characters and goes
    // back to the same bytes.
    EXPECT_EQ(text.toLatin1(), bytes);
}

TEST_F(ReportTable, ALoadThatDoesNotFitTheFieldObjectsLeavesTheTableClosed) {
    struct Case {
        const char* what;
        std::vector<wire::Column> columns;
        const char* message;
    };
    std::vector<wire::Column> withoutEmission = columns();
    // Index 11 is AD_EMISSAO in columns().
    withoutEmission.erase(withoutEmission.begin() + 11);
    std::vector<wire::Column> valueAsText = columns();
    // A text column without a size arrives as WideString, which does not match the Single field
    // object.
    valueAsText[3] = text("AD_VALOR");
    const Case cases[] = {
        {"missing column", withoutEmission, "mem_ArquivosXML_Relat: Field 'AD_EMISSAO' not found"},
        {"other kind", valueAsText,
         "mem_ArquivosXML_Relat: Type mismatch for field 'AD_VALOR', expecting: Single actual: WideString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table.Close();
        try {
            table.AppendData(dataSet(c.columns));
            ADD_FAILURE() << "no exception";
        } catch (const EFDException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(table.Active());
        // After the failed load the table is closed, so both moving and reading a field raise.
        EXPECT_THROW(table.First(), EFDException);
        EXPECT_THROW(virtualData->AsString(), EFDException);
        // The field objects survive and bind again at the next good load.
        load(dataSet(columns(), {row(1, "000012", 1, "20250615")}));
        EXPECT_EQ(virtualData->AsString(), QStringLiteral("15/06/2025"));
    }
}

TEST_F(ReportTable, CalculatedFieldsAreWrittenOnlyByTheirEvent) {
    load(dataSet(columns(), {row(1, "000012", 1, "20250615")}));
    // Outside the event the calculated field refuses writes, in browse state and in edit state
    // alike.
    EXPECT_THROW(virtualData->setAsString("x"), EFDException);
    table.Edit();
    EXPECT_THROW(virtualData->setAsString("x"), EFDException);
    table.Cancel();

    // A longer text is cut to the field's 10 characters.
    table.OnCalcFields = [this](TFDMemTable&) { virtualData->setAsString("2025-06-15T10:00"); };
    // Reading runs the event; the 16-character text is cut to the field's 10 characters, giving
    // "2025-06-15".
    EXPECT_EQ(virtualData->AsString(), QStringLiteral("2025-06-15"));

    // The event may not write data fields; its failure reaches the reader and the table goes on.
    table.OnCalcFields = [this](TFDMemTable&) { emission->setAsString("x"); };
    // The exception raised inside the event reaches the reader, while the table stays in browse
    // state.
    EXPECT_THROW(virtualData->AsString(), EFDException);
    EXPECT_EQ(table.State(), dsBrowse);
    table.OnCalcFields = nullptr;
    // With no event, nothing sets the field, so it reads as null.
    EXPECT_TRUE(virtualData->IsNull());
}

TEST_F(ReportTable, TheCalculatedFieldFollowsAnEditedRow) {
    load(dataSet(columns(), {row(1, "000012", 1, "20250615")}));
    table.Edit();
    // Changing the edit buffer makes the calculated value follow it; Cancel brings back the posted
    // date and its calculated value.
    emission->setAsString("20240101");
    EXPECT_EQ(virtualData->AsString(), QStringLiteral("01/01/2024"));
    table.Cancel();
    EXPECT_EQ(virtualData->AsString(), QStringLiteral("15/06/2025"));
}
