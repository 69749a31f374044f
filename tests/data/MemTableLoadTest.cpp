// Loading received data sets into closed and open tables, navigation, and the
// errors of closed tables and missing fields.
#include <gtest/gtest.h>

#include <functional>

#include "DataTestSupport.h"

using namespace datatest;
using wire::ColumnKind;

namespace {

// Builds the three-row fixture used by most tests. The third argument `true` on the CNPJ column
// makes it a FixedWideChar column, while the plain text column becomes WideString, as the refusal
// messages below confirm.
wire::DataSet companies() {
    return dataSet({text("M00_FANT", 60), text("M00_CNPJ", 14, true)},
                   {{str("Padaria"), str("11111111000111")},
                    {str("Mercado São João"), str("22222222000122")},
                    {str("Bar"), str("33333333000133")}});
}

// Runs the action and returns the text of the EFDException it raises, so tests can compare exact
// messages. Any other exception type escapes to the test. A normal return gives "(no exception)",
// which never equals an expected message.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFDException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

// A load into a closed table opens it in browse state, positioned on record 1 with Bof already
// set.
TEST(MemTableLoad, ClosedTableTakesTheReceivedColumnsAndRowsAndStandsOnTheFirstRow) {
    TFDMemTable table(QStringLiteral("memTable_Empresas"));
    table.AppendData(companies());
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Bof());
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldCount(), 2);
    EXPECT_EQ(table.Fields(0).FieldName(), QStringLiteral("M00_FANT"));
    EXPECT_EQ(table.FieldDefs().Count(), 2);
    EXPECT_EQ(table.FieldDefs()[1].DataType, ftFixedWideChar);
    EXPECT_EQ(table.FieldDefs()[1].Size, 14);
    // FieldByName ignores case, so the lowercase name finds M00_CNPJ. The non-ASCII row reads back
    // unchanged.
    EXPECT_EQ(table.FieldByName("m00_cnpj").AsString(), QStringLiteral("11111111000111"));
    EXPECT_EQ(valuesOf(table, "M00_FANT"),
              QStringList({"Padaria", QString::fromUtf8("Mercado São João"), "Bar"}));
}

// Close drops the fields and definitions a load created, so the next AppendData defines the table
// afresh. FindField on the old name then returns null instead of raising.
TEST(MemTableLoad, ANewLoadAfterCloseReplacesColumnsAndRowsCompletely) {
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    table.AppendData(companies());
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.FieldCount(), 0);
    EXPECT_EQ(table.FieldDefs().Count(), 0);

    table.AppendData(dataSet({column("QuantidadeDeRegistros", ColumnKind::Int64)}, {{num(2)}}));
    EXPECT_EQ(table.FieldCount(), 1);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.Fields(0).AsInteger(), 2);
    EXPECT_EQ(table.FindField("M00_FANT"), nullptr);
}

TEST(MemTableLoad, AnEmptyResultOpensWithItsColumnsAndReadsNulls) {
    // The update check reads position 0 of a result without rows as 0.
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    table.AppendData(dataSet({column("AP_CONTEUDO_INT", ColumnKind::Int32), text("AP_CONTEUDO_STR")}));
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    // With no rows, RecNo is 0 and both Bof and Eof hold. Field reads still succeed and give 0 and
    // an empty QString for the null values.
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_EQ(table.Fields(0).AsInteger(), 0);
    EXPECT_EQ(table.Fields(1).AsString(), QString());
    EXPECT_TRUE(table.Fields(0).IsNull());
}

TEST(MemTableLoad, AppendingIntoAnOpenTableMatchesColumnsByName) {
    TFDMemTable table(QStringLiteral("mem"));
    table.AppendData(companies());
    table.Next();  // the cursor stays where it is
    // Other order, other case, one column missing: matched by name, the missing one is null.
    table.AppendData(dataSet({text("m00_cnpj", 14, true)}, {{str("44444444000144")}}));
    // The count goes from 3 to 4 with the new row at the end, and RecNo stays at 2 where Next left
    // it.
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.RecNo(), 2);
    table.Last();
    EXPECT_EQ(table.FieldByName("M00_CNPJ").AsString(), QStringLiteral("44444444000144"));
    EXPECT_TRUE(table.FieldByName("M00_FANT").IsNull());

    // A CNPJ column without the fixed flag and an unsized name column are still accepted. Only a
    // column of another kind is refused, as the next test shows.
    table.AppendData(dataSet({text("M00_CNPJ", 14), text("M00_FANT")}, {{str("5"), str("Loja")}}));
    EXPECT_EQ(table.RecordCount(), 5);
}

// Each case starts from a fresh three-row table. A refused load must raise with the table name as
// prefix and leave the table open with its 3 rows. In the short-row and wrong-value cases, the
// valid first row must not be kept either. Row numbers in the messages count from 1.
TEST(MemTableLoad, DataThatDoesNotFitAnOpenTableIsRefusedWhole) {
    struct Case {
        const char* what;
        wire::DataSet data;
        const char* message;
    };
    const Case cases[] = {
        {"unknown column", dataSet({text("M00_FANT"), text("EXTRA")}, {{str("x"), str("y")}}),
         "mem: Column 'EXTRA' of the received data is not in the table"},
        {"other kind", dataSet({column("M00_CNPJ", ColumnKind::Int32)}, {{num(1)}}),
         "mem: Type mismatch for column 'M00_CNPJ', expecting: FixedWideChar actual: Integer"},
        {"short row", dataSet({text("M00_FANT"), text("M00_CNPJ")}, {{str("ok"), str("1")}, {str("short")}}),
         "mem: Row 2 of the received data has 1 values for 2 columns"},
        {"value of another kind", dataSet({text("M00_FANT")}, {{str("ok")}, {num(5)}}),
         "mem: Value of column 'M00_FANT' in row 2 does not fit its kind WideString"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFDMemTable table(QStringLiteral("mem"));
        table.AppendData(companies());
        EXPECT_EQ(messageOf([&] { table.AppendData(c.data); }), c.message);
        EXPECT_TRUE(table.Active());
        EXPECT_EQ(table.RecordCount(), 3);
    }
}

TEST(MemTableLoad, ABadDataSetLeavesAClosedTableClosed) {
    TFDMemTable table(QStringLiteral("mem"));
    // A plain text column receiving a number is refused even though no table structure exists yet.
    EXPECT_THROW(table.AppendData(dataSet({text("A")}, {{num(1)}})), EFDException);
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.FieldCount(), 0);
    // No fields remain from the failed load, so indexing field 0 raises.
    EXPECT_THROW(table.Fields(0).AsInteger(), EFDException);
}

// Names equal regardless of case get suffixes _1 and _2 in column order. Each keeps its own case,
// so the third column becomes "ad_cnpj_2".
TEST(MemTableLoad, RepeatedColumnNamesAreMadeUnique) {
    TFDMemTable table(QStringLiteral("mem"));
    table.AppendData(dataSet({text("AD_CNPJ"), text("AD_CNPJ"), text("ad_cnpj")}, {{str("a"), str("b"), str("c")}}));
    EXPECT_EQ(table.FieldByName("AD_CNPJ").AsString(), QStringLiteral("a"));
    EXPECT_EQ(table.FieldByName("AD_CNPJ_1").AsString(), QStringLiteral("b"));
    EXPECT_EQ(table.FieldByName("ad_cnpj_2").AsString(), QStringLiteral("c"));
}

TEST(MemTableLoad, NavigationKeepsTheLastRowAfterTheEnd) {
    TFDMemTable table(QStringLiteral("mem"));
    table.AppendData(companies());
    table.Next();
    table.Next();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 3);
    table.Next();  // past the end: Eof, still on the last row
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(table.FieldByName("M00_FANT").AsString(), QStringLiteral("Bar"));
    table.Prior();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.RecNo(), 2);
    table.Prior();
    table.Prior();  // before the start: Bof, still on the first row
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.FieldByName("M00_FANT").AsString(), QStringLiteral("Padaria"));
    table.Last();
    // Last sets Eof at once, without stepping beyond the last row. Likewise, First sets Bof.
    EXPECT_TRUE(table.Eof());
    EXPECT_FALSE(table.Bof());
    EXPECT_EQ(table.RecNo(), 3);
    table.First();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.RecNo(), 1);
}

// A persistent field added before opening lets the field reads and writes be tried. Each of the 18
// operations must raise the same message prefixed by the table name.
TEST(MemTableLoad, EveryOperationOnAClosedTableRaises) {
    TFDMemTable table(QStringLiteral("memTable_Usuarios"));
    TField* persistent = table.AddField("AU_CNPJ", ftWideString, 14);
    const std::string closed = "memTable_Usuarios: Cannot perform this operation on a closed dataset";
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"First", [&] { table.First(); }},
        {"Next", [&] { table.Next(); }},
        {"Prior", [&] { table.Prior(); }},
        {"Last", [&] { table.Last(); }},
        {"Append", [&] { table.Append(); }},
        {"Edit", [&] { table.Edit(); }},
        {"Post", [&] { table.Post(); }},
        {"Delete", [&] { table.Delete(); }},
        {"Locate", [&] { table.Locate("AU_CNPJ", "1"); }},
        {"AsString", [&] { persistent->AsString(); }},
        {"AsInteger", [&] { persistent->AsInteger(); }},
        {"AsFloat", [&] { persistent->AsFloat(); }},
        {"AsBytes", [&] { persistent->AsBytes(); }},
        {"IsNull", [&] { persistent->IsNull(); }},
        {"setAsString", [&] { persistent->setAsString("1"); }},
        {"setAsInteger", [&] { persistent->setAsInteger(1); }},
        {"setAsFloat", [&] { persistent->setAsFloat(1); }},
        {"Clear", [&] { persistent->Clear(); }},
    };
    // The operation name is streamed into the failure message so a failing entry can be
    // identified.
    for (const auto& [name, operation] : operations) EXPECT_EQ(messageOf(operation), closed) << name;

    // Questions about a closed table answer "nothing there" without raising.
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_EQ(table.State(), dsInactive);
    // EmptyDataSet, Close and Cancel on a closed table are expected to do nothing rather than
    // raise.
    EXPECT_NO_THROW(table.EmptyDataSet());
    EXPECT_NO_THROW(table.Close());
    EXPECT_NO_THROW(table.Cancel());
}

// Index messages carry the index as given, including -1. FindField is the non-raising counterpart
// of FieldByName and also ignores case. Locate reports an unknown field with the same message.
TEST(MemTableLoad, MissingFieldsAndPositionsRaiseNamingTheTable) {
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    // The closed table without columns: the update check relies on this raising.
    EXPECT_EQ(messageOf([&] { table.Fields(0).AsInteger(); }), "mem_ArquivosXML: Field index 0 out of range");
    EXPECT_EQ(messageOf([&] { table.FieldByName("AP_CONTEUDO_INT"); }),
              "mem_ArquivosXML: Field 'AP_CONTEUDO_INT' not found");

    table.AppendData(companies());
    EXPECT_EQ(messageOf([&] { table.FieldByName("AD_XML"); }), "mem_ArquivosXML: Field 'AD_XML' not found");
    EXPECT_EQ(table.FindField("AD_XML"), nullptr);
    EXPECT_NE(table.FindField("m00_fant"), nullptr);
    EXPECT_EQ(messageOf([&] { table.Fields(2); }), "mem_ArquivosXML: Field index 2 out of range");
    EXPECT_EQ(messageOf([&] { table.Fields(-1); }), "mem_ArquivosXML: Field index -1 out of range");
    EXPECT_EQ(messageOf([&] { table.Locate("NOPE", "x"); }), "mem_ArquivosXML: Field 'NOPE' not found");
}

// Definitions may be added only while the table is closed. Open raises without any definitions,
// and both FieldDefs().Add and AddField raise while it is active.
TEST(MemTableLoad, OpeningNeedsDefinitionsAndLocksThem) {
    TFDMemTable table(QStringLiteral("mem"));
    EXPECT_EQ(messageOf([&] { table.Open(); }), "mem: Cannot open a dataset without field definitions");
    table.FieldDefs().Add("A", ftInteger);
    table.Open();
    EXPECT_TRUE(table.Active());
    EXPECT_THROW(table.FieldDefs().Add("B", ftInteger), EFDException);
    EXPECT_THROW(table.AddField("B", ftInteger), EFDException);
    table.Close();
    table.FieldDefs().Add("B", ftInteger);  // declared definitions stay with the table
    table.Open();
    EXPECT_EQ(table.FieldCount(), 2);
}

// An rvalue DataSet lets AppendData move the rows out. The source is left without rows after a
// first load, after an append into an open table, and after a refusal. Values, including a
// 5000-byte blob, must equal those of a load from a copy.
TEST(MemTableLoad, ATakenDataSetLoadsAsACopyDoesAndIsLeftWithoutRows) {
    const wire::DataSet sent = dataSet({text("AD_NUMERO", 44), column("AD_XML", ColumnKind::Blob)},
                                       {{str("CFe1"), str(std::string(5000, 'x'))}, {str("CFe2"), str("<CFe/>")}});
    TFDMemTable copied(QStringLiteral("copied"));
    copied.AppendData(sent);
    TFDMemTable taken(QStringLiteral("taken"));
    wire::DataSet handed = sent;
    taken.AppendData(std::move(handed));
    EXPECT_TRUE(handed.rows.empty()) << "the rows went into the table";
    for (const char* field : {"AD_NUMERO", "AD_XML"}) EXPECT_EQ(valuesOf(taken, field), valuesOf(copied, field));

    wire::DataSet more = sent;  // into the open table
    taken.AppendData(std::move(more));
    EXPECT_TRUE(more.rows.empty());
    EXPECT_EQ(taken.RecordCount(), 4);

    wire::DataSet refused = dataSet({text("AD_NUMERO")}, {{str("ok")}, {num(5)}});
    EXPECT_THROW(taken.AppendData(std::move(refused)), EFDException);
    EXPECT_TRUE(refused.rows.empty()) << "freed also when refused";
    EXPECT_EQ(taken.RecordCount(), 4);
}

// A table that shares blobs with another holds an equal received document in
// the other's bytes, and reads exactly as without sharing: values, order,
// other columns, and later writes that touch one table only.
TEST(MemTableLoad, BlobsEqualToAPartnersShareItsBytesAndReadAsTheirOwn) {
    // Row i gets the text i as its number. An empty string stands for a null blob, so "" stores
    // null rather than an empty value.
    const auto documents = [](std::vector<std::string> xmls) {
        std::vector<wire::Row> rows;
        for (size_t i = 0; i < xmls.size(); ++i)
            rows.push_back({str(std::to_string(i)), xmls[i].empty() ? null() : str(xmls[i])});
        return dataSet({text("AD_NUMERO", 50), column("AD_XML", ColumnKind::Blob)}, std::move(rows));
    };
    const std::string a(5000, 'a'), b = "<CFe>\r\n\0b</CFe>" + std::string(3000, 'b');
    // aAlmost differs from a only in its last byte, so sharing must compare whole contents, not
    // size or prefix.
    std::string aAlmost = a;
    aAlmost.back() = 'z';  // same size, same start: not equal

    TFDMemTable first(QStringLiteral("mem_ArquivosXML")), second(QStringLiteral("mem_ArquivosXML_Relat"));
    // The link is made before either load, and second is loaded after first, so second's blobs can
    // be found among first's values.
    second.ShareBlobsWith(&first);
    first.AppendData(documents({a, b, ""}));
    second.AppendData(documents({b, aAlmost, a, "", "new"}));

    // Steps from First with Next to the 1-based record. AsBytes returns a QByteArray whose data
    // pointer can be compared with another table's.
    const auto bytesAt = [](TFDMemTable& t, int recNo) {
        t.First();
        for (int i = 1; i < recNo; ++i) t.Next();
        return t.FieldByName(QStringLiteral("AD_XML")).AsBytes();
    };
    const QByteArray firstA = bytesAt(first, 1), firstB = bytesAt(first, 2);
    struct Expected {
        int recNo;
        std::string bytes;
        const QByteArray* sharedWith;  // null: bytes of its own
    };
    // Records 1 and 3 of second equal first's b and a and must point at the same bytes. The others
    // need only read correctly and, when non-empty, not point at first's a.
    const Expected expected[] = {{1, b, &firstB}, {2, aAlmost, nullptr}, {3, a, &firstA}, {4, "", nullptr},
                                 {5, "new", nullptr}};
    for (const Expected& e : expected) {
        const QByteArray held = bytesAt(second, e.recNo);
        EXPECT_EQ(held.toStdString(), e.bytes) << e.recNo;
        if (e.sharedWith)
            EXPECT_EQ(held.constData(), e.sharedWith->constData()) << e.recNo;
        else if (!held.isEmpty())
            EXPECT_NE(held.constData(), firstA.constData()) << e.recNo;
    }
    // The null blob in second must read as null exactly as first's null record does.
    EXPECT_TRUE(bytesAt(second, 4).isNull() == bytesAt(first, 3).isNull());

    // A write into one table leaves the other's value as it was.
    second.First();
    // Record 1 of second shares first's record 2 bytes. After the Post, first must still read b,
    // so the write must not alter the shared buffer.
    second.Edit();
    second.FieldByName(QStringLiteral("AD_XML")).setAsString(QStringLiteral("changed"));
    second.Post();
    EXPECT_EQ(bytesAt(second, 1), QByteArray("changed"));
    EXPECT_EQ(bytesAt(first, 2).toStdString(), b);

    // Without a partner (or with a closed one) every value has bytes of its own.
    TFDMemTable alone(QStringLiteral("alone"));
    // first is closed before alone links to it, covering the closed-partner case.
    first.Close();
    alone.ShareBlobsWith(&first);
    alone.AppendData(documents({a}));
    EXPECT_EQ(bytesAt(alone, 1).toStdString(), a);
}

// Rows that repeat a text (one company, one month) read it as received, and a
// change to it in one row leaves the others as they were.
TEST(MemTableLoad, RepeatedTextsReadAsReceivedAndChangePerRow) {
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    // Row 3 has a null name and rows 4 and 5 an empty string. valuesOf reads all three as "", so
    // IsNull below tells them apart.
    table.AppendData(dataSet({text("AD_CNPJ", 14, true), text("AD_DATA", 10), text("M00_FANT", 60)},
                             {{str("11111111000111"), str("2611"), str("Padaria S\xC3\xA3o Jo\xC3\xA3o")},
                              {str("11111111000111"), str("2611"), str("Padaria S\xC3\xA3o Jo\xC3\xA3o")},
                              {str("22222222000122"), str("2611"), null()},
                              {str("22222222000122"), str("2612"), str("")},
                              {str("11111111000111"), str("2612"), str("")}}));
    EXPECT_EQ(valuesOf(table, "AD_CNPJ"), (QStringList{"11111111000111", "11111111000111", "22222222000122",
                                                       "22222222000122", "11111111000111"}));
    EXPECT_EQ(valuesOf(table, "AD_DATA"), (QStringList{"2611", "2611", "2611", "2612", "2612"}));
    EXPECT_EQ(valuesOf(table, "M00_FANT"),
              (QStringList{QStringLiteral("Padaria São João"), QStringLiteral("Padaria São João"), "", "", ""}));
    table.First();
    table.Next();
    EXPECT_FALSE(table.FieldByName(QStringLiteral("M00_FANT")).IsNull());
    // Record 3 holds the null, while record 4, reached next, holds an empty string that is not
    // null.
    table.Next();
    EXPECT_TRUE(table.FieldByName(QStringLiteral("M00_FANT")).IsNull());
    table.Next();
    EXPECT_FALSE(table.FieldByName(QStringLiteral("M00_FANT")).IsNull());

    // Records 2 and 5 received the same CNPJ text as record 1. Only the edited row may change.
    table.First();
    table.Edit();
    table.FieldByName(QStringLiteral("AD_CNPJ")).setAsString(QStringLiteral("99999999000199"));
    table.Post();
    EXPECT_EQ(valuesOf(table, "AD_CNPJ"), (QStringList{"99999999000199", "11111111000111", "22222222000122",
                                                       "22222222000122", "11111111000111"}));
}

// Documents alike at their start, middle and end and of one size differ only
// between: each still reads as received, shared only with its equal.
TEST(MemTableLoad, BlobsAlikeButForTheirMiddlePartsShareOnlyWithTheirEqual) {
    // Twenty 4000-byte documents of 'x', each with a six-digit key from 100000 to 100019 written
    // at offset 700. All share size, start and end.
    std::vector<std::string> xmls;
    for (int i = 0; i < 20; ++i) {
        std::string xml(4000, 'x');
        xml.replace(700, 6, std::to_string(100000 + i));  // a key between the sampled parts
        xmls.push_back(xml);
    }
    const auto documents = [](const std::vector<std::string>& values) {
        std::vector<wire::Row> rows;
        for (const std::string& v : values) rows.push_back({str(v)});
        return dataSet({column("AD_XML", ColumnKind::Blob)}, std::move(rows));
    };
    TFDMemTable first(QStringLiteral("first")), second(QStringLiteral("second"));
    second.ShareBlobsWith(&first);
    first.AppendData(documents(xmls));
    // second receives the documents reversed, so equal ones sit at mirrored positions. The loop
    // walks first forward and second backward to pair them.
    std::vector<std::string> reversed(xmls.rbegin(), xmls.rend());
    second.AppendData(documents(reversed));
    int shared = 0;
    first.First();
    second.Last();
    for (int i = 0; i < 20; ++i, first.Next(), second.Prior()) {
        const QByteArray a = first.FieldByName(QStringLiteral("AD_XML")).AsBytes();
        const QByteArray b = second.FieldByName(QStringLiteral("AD_XML")).AsBytes();
        ASSERT_EQ(b.toStdString(), xmls[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(a, b) << i;
        // Counts pairs whose data pointers coincide. Only at least one is required, not all 20.
        shared += a.constData() == b.constData();
    }
    EXPECT_GT(shared, 0);  // the first few alike are compared, and found
}
