// Append/Edit/Post/Cancel/Delete, the rule for rows left unposted, and the
// points at which AfterScroll runs.
#include <gtest/gtest.h>

#include <functional>

#include "DataTestSupport.h"

using namespace datatest;

namespace {

// The document table of the CF-e reading: fixed fields, ordered by number.
class DocumentTable : public ::testing::Test {
protected:
    // The index on CZ_NUMDOC sorts posted rows by number. The numbers are zero-padded text, so
    // text order equals numeric order.
    void SetUp() override {
        table.setName(QStringLiteral("memTable_Docto"));
        table.FieldDefs().Add("CZ_NUMDOC", ftString, 9);
        table.FieldDefs().Add("CZ_SERIAL", ftString, 15);
        table.FieldDefs().Add("CZ_VALORCFE", ftFloat);
        table.FieldDefs().Add("CZ_DATA", ftString, 10);
        table.FieldDefs().Add("CZ_OBSERV", ftString, 100);
        table.setIndexFieldNames("CZ_NUMDOC");
        table.Open();
    }

    // After Post the cursor sits on the posted row at its sorted place, as the first test relies
    // on.
    void add(const char* number, double value = 1) {
        table.Append();
        table.FieldByName("CZ_NUMDOC").setAsString(number);
        table.FieldByName("CZ_VALORCFE").setAsFloat(value);
        table.Post();
    }

    // The walk through valuesOf leaves the cursor at Eof.
    QStringList numbers() { return valuesOf(table, "CZ_NUMDOC"); }

    TFDMemTable table;
};

// Only EFDException is caught; any other exception leaves messageOf and fails the test.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFDException& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace

// Adding 000003 and then 000001 puts the new row first with RecNo 1. Adding 000002 then lands at
// RecNo 2.
TEST_F(DocumentTable, PostedRowsTakeTheirPlaceInIndexOrderAndTheCursorFollowsThem) {
    add("000003");
    add("000001");
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000001"));
    EXPECT_EQ(table.RecNo(), 1);
    add("000002");
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(numbers(), QStringList({"000001", "000002", "000003"}));
}

// The CZ_VALORCFE values are 1, 2 and 4 for 000005 and 3 for 000004. Locate finds the first 000005
// (value 1), and the edit leaves it ahead of value 2, giving the order 3, 1, 2, 4.
TEST_F(DocumentTable, EqualKeysKeepInsertionOrderAlsoAfterEdits) {
    add("000005", 1);
    add("000005", 2);
    add("000004", 3);
    add("000005", 4);
    // Edit the first 000005 without touching the key: it keeps its place.
    ASSERT_TRUE(table.Locate("CZ_NUMDOC", "000005"));
    table.Edit();
    table.FieldByName("CZ_OBSERV").setAsString("CANCELADO PELO DO CFE 000009");
    table.Post();
    QStringList values;
    for (table.First(); !table.Eof(); table.Next()) values << table.FieldByName("CZ_VALORCFE").AsString();
    EXPECT_EQ(values, QStringList({"3", "1", "2", "4"}));
}

// Changing 000001 to 000009 sorts the row to the end, so after Post the cursor follows it to RecNo
// 3. The state stays dsEdit until Post.
TEST_F(DocumentTable, AnEditThatChangesTheKeyMovesTheRowAndTheCursorWithIt) {
    add("000001");
    add("000002");
    add("000003");
    table.First();
    table.Edit();
    table.FieldByName("CZ_NUMDOC").setAsString("000009");
    EXPECT_EQ(table.State(), dsEdit);
    table.Post();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000009"));
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_EQ(numbers(), QStringList({"000002", "000003", "000009"}));
}

// Append makes IsEmpty false before anything is posted; Cancel removes the row and returns the
// cursor to 000001.
TEST_F(DocumentTable, CancelDiscardsEditsAndAppendedRows) {
    add("000001", 10);
    table.Edit();
    table.FieldByName("CZ_VALORCFE").setAsFloat(0);
    EXPECT_EQ(table.FieldByName("CZ_VALORCFE").AsFloat(), 0.0);
    table.Cancel();
    EXPECT_EQ(table.FieldByName("CZ_VALORCFE").AsFloat(), 10.0);

    table.Append();
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_FALSE(table.IsEmpty());
    table.FieldByName("CZ_NUMDOC").setAsString("000002");
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000001"));
}

// rowsAfter 2 means the unposted row was posted by the move that followed, and 1 means it was
// dropped. Setting a number field from "" leaves it null, which counts as no value, while an empty
// string in a text field does count. Cancel and Delete drop the row even when it holds a value.
TEST_F(DocumentTable, ARowLeftUnpostedIsPostedWhenItHoldsAValueAndDroppedWhenEmpty) {
    struct Case {
        const char* what;
        std::function<void(TFDMemTable&)> fill;    // what the unposted row gets
        std::function<void(TFDMemTable&)> leave;   // what comes next
        int rowsAfter;
    };
    auto setNumber = [](TFDMemTable& t) { t.FieldByName("CZ_NUMDOC").setAsString("000007"); };
    auto setEmptyText = [](TFDMemTable& t) { t.FieldByName("CZ_OBSERV").setAsString(""); };
    auto setNullValue = [](TFDMemTable& t) { t.FieldByName("CZ_VALORCFE").setAsString(""); };
    auto nothing = [](TFDMemTable&) {};
    const Case cases[] = {
        {"value, then Append", setNumber, [](TFDMemTable& t) { t.Append(); t.Cancel(); }, 2},
        {"nothing, then Append", nothing, [](TFDMemTable& t) { t.Append(); t.Cancel(); }, 1},
        {"value, then First", setNumber, [](TFDMemTable& t) { t.First(); }, 2},
        {"nothing, then Next", nothing, [](TFDMemTable& t) { t.Next(); }, 1},
        {"empty text is a value", setEmptyText, [](TFDMemTable& t) { t.Last(); }, 2},
        {"an emptied number is no value", setNullValue, [](TFDMemTable& t) { t.Last(); }, 1},
        {"value, then a filter change", setNumber, [](TFDMemTable& t) { t.setFiltered(true); t.setFiltered(false); },
         2},
        {"value, then Locate", setNumber, [](TFDMemTable& t) { t.Locate("CZ_NUMDOC", "000001"); }, 2},
        {"value, then Cancel", setNumber, [](TFDMemTable& t) { t.Cancel(); }, 1},
        {"value, then Delete", setNumber, [](TFDMemTable& t) { t.Delete(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from one posted row followed by one appended, unposted row.
        table.EmptyDataSet();
        add("000001");
        table.Append();
        c.fill(table);
        c.leave(table);
        EXPECT_EQ(table.State(), dsBrowse);
        EXPECT_EQ(table.RecordCount(), c.rowsAfter);
    }
}

// Next posts the edit, so returning with First shows the changed text.
TEST_F(DocumentTable, AnEditedRowIsPostedByTheNextMove) {
    add("000001");
    add("000002");
    table.First();
    table.Edit();
    table.FieldByName("CZ_OBSERV").setAsString("changed");
    table.Next();
    table.First();
    EXPECT_EQ(table.FieldByName("CZ_OBSERV").AsString(), QStringLiteral("changed"));
}

// Deleting the middle row moves to 000003. Deleting that last row lands on the new last row,
// 000001, with Eof set. Deleting the only remaining row sets both Bof and Eof.
TEST_F(DocumentTable, DeleteMovesToTheFollowingRowAndEndsAtTheLast) {
    add("000001");
    add("000002");
    add("000003");
    table.First();
    table.Next();
    table.Delete();
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000003"));
    EXPECT_FALSE(table.Eof());
    table.Delete();  // the last row: the cursor goes to the new last row and Eof is set
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000001"));
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
}

// Each message starts with the name given by setName. The failed setAsString leaves the field
// empty.
TEST_F(DocumentTable, EditingWithoutARowOrOutsideEditModeRaises) {
    EXPECT_EQ(messageOf([&] { table.Edit(); }), "memTable_Docto: Cannot perform this operation on an empty dataset");
    EXPECT_EQ(messageOf([&] { table.Delete(); }),
              "memTable_Docto: Cannot perform this operation on an empty dataset");
    EXPECT_EQ(messageOf([&] { table.Post(); }), "memTable_Docto: Dataset not in edit or insert mode");
    add("000001");
    EXPECT_EQ(messageOf([&] { table.Post(); }), "memTable_Docto: Dataset not in edit or insert mode");
    EXPECT_EQ(messageOf([&] { table.FieldByName("CZ_DATA").setAsString("x"); }),
              "memTable_Docto: Dataset not in edit or insert mode");
    EXPECT_EQ(table.FieldByName("CZ_DATA").AsString(), QString());
}

// EmptyDataSet drops the pending insert, leaves browse state and removes 000001 even though the
// filter hid it. The table stays open with its five fields, ready for new rows.
TEST_F(DocumentTable, EmptyDataSetRemovesEveryRowAlsoHiddenOnesAndKeepsTheStructure) {
    add("000001");
    add("000002");
    table.setFilter("CZ_NUMDOC='000002'");
    table.setFiltered(true);
    table.Append();
    table.FieldByName("CZ_NUMDOC").setAsString("000003");
    table.EmptyDataSet();
    EXPECT_EQ(table.State(), dsBrowse);
    table.setFiltered(false);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.FieldCount(), 5);
    add("000004");
    EXPECT_EQ(numbers(), QStringList({"000004"}));
}

TEST_F(DocumentTable, AfterScrollRunsWheneverTheCurrentRowChanges) {
    add("000001");
    add("000002");
    add("000003");
    table.First();
    QStringList seen;  // the current number as the handler sees it
    // The handler reads the current number at the moment it runs, so "" marks the empty row that
    // Append shows.
    table.AfterScroll = [&](TFDMemTable& t) { seen << t.FieldByName("CZ_NUMDOC").AsString(); };

    struct Step {
        const char* what;
        std::function<void()> action;
        QStringList fired;
    };
    // Moves that stay on the same row fire nothing: Next at the end, Prior at the start, a failed
    // Locate, Edit and a Post in place. Cancel of an Append fires twice, "" for the new row and
    // then 000004 on the way back. After the edit to 000008 the filtered view holds no row, so
    // nothing fires until the filter is turned off and the cursor lands on 000002.
    const Step steps[] = {
        {"Next", [&] { table.Next(); }, {"000002"}},
        {"Last", [&] { table.Last(); }, {"000003"}},
        {"Next at the end", [&] { table.Next(); }, {}},
        {"First", [&] { table.First(); }, {"000001"}},
        {"Prior at the start", [&] { table.Prior(); }, {}},
        {"Locate found", [&] { table.Locate("CZ_NUMDOC", "000003"); }, {"000003"}},
        {"Locate not found", [&] { table.Locate("CZ_NUMDOC", "000009"); }, {}},
        {"Edit", [&] { table.Edit(); }, {}},
        {"Post in place", [&] { table.Post(); }, {}},
        {"Append shows the new empty row", [&] { table.Append(); }, {""}},
        {"Post of the appended row", [&] {
             table.FieldByName("CZ_NUMDOC").setAsString("000004");
             table.Post();
         }, {}},
        {"Cancel of an Append goes back", [&] { table.Append(); table.Cancel(); }, {"", "000004"}},
        {"Delete", [&] { table.First(); table.Delete(); }, {"000001", "000002"}},
        {"Filter on", [&] { table.setFilter("CZ_NUMDOC='000003'"); table.setFiltered(true); }, {"000003"}},
        {"Post of a row the filter hides", [&] {
             table.Edit();
             table.FieldByName("CZ_NUMDOC").setAsString("000008");
             table.Post();
         }, {}},
        {"Filter off", [&] { table.setFiltered(false); }, {"000002"}},
        {"Delete of the only visible row",
         [&] { table.setFilter("CZ_NUMDOC='000002'"); table.setFiltered(true); table.Delete(); }, {"000002"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        seen.clear();
        s.action();
        EXPECT_EQ(seen, s.fired);
    }
}

// Here the filter still shows 000001, so the Post lands on that row and fires. RecordCount counts
// only visible rows: 1 while filtered, 3 without the filter.
TEST_F(DocumentTable, AfterScrollRunsWhenAPostLeavesTheCursorOnAnotherRow) {
    add("000001");
    add("000002");
    table.setFilter("CZ_NUMDOC='000001'");
    table.setFiltered(true);
    QStringList seen;
    table.AfterScroll = [&](TFDMemTable& t) { seen << t.FieldByName("CZ_NUMDOC").AsString(); };
    table.Append();
    table.FieldByName("CZ_NUMDOC").setAsString("000003");
    seen.clear();
    table.Post();  // stored but hidden: the cursor lands on the visible row
    EXPECT_EQ(seen, QStringList({"000001"}));
    EXPECT_EQ(table.RecordCount(), 1);
    table.setFiltered(false);
    EXPECT_EQ(table.RecordCount(), 3);
}

// Cancel restores the end flags from before the Append: both set when the filtered view is empty,
// and Eof clear with the cursor on 000001 once that row is visible.
TEST_F(DocumentTable, CancelOfAnAppendRestoresTheEndFlags) {
    table.setFilter("CZ_NUMDOC='000001'");
    table.setFiltered(true);
    add("000002");  // hidden: the view stays empty
    table.Append();
    EXPECT_FALSE(table.Eof());
    table.Cancel();
    EXPECT_TRUE(table.Eof());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.IsEmpty());
    add("000001");
    table.Append();
    table.Cancel();
    EXPECT_FALSE(table.Eof());
    EXPECT_EQ(table.FieldByName("CZ_NUMDOC").AsString(), QStringLiteral("000001"));
}

// AfterScroll fires once when AppendData opens a closed table with rows, not once per row. It does
// not fire when the opened table is empty, or when rows are appended to a table that is already
// open.
TEST(MemTableOpen, AfterScrollRunsWhenATableOpensWithRows) {
    TFDMemTable table(QStringLiteral("mem"));
    int fired = 0;
    table.AfterScroll = [&](TFDMemTable&) { ++fired; };
    table.AppendData(dataSet({text("A")}));
    EXPECT_EQ(fired, 0);
    table.Close();
    table.AppendData(dataSet({text("A")}, {{str("x")}, {str("y")}}));
    EXPECT_EQ(fired, 1);
    table.AppendData(dataSet({text("A")}, {{str("z")}}));  // into the open table: the cursor stays
    EXPECT_EQ(fired, 1);
}
