// Index order, Locate and the Name='value' filter, with the delete loop the
// cancellation of a CF-e runs over the item table.
#include <gtest/gtest.h>

#include "DataTestSupport.h"

using namespace datatest;

namespace {

// The item table of the CF-e reading: fixed fields, ordered by CFOP.
class ItemTable : public ::testing::Test {
protected:
    // Every test starts from an open, empty table with four declared fields, ordered by the CFOP
    // text.
    void SetUp() override {
        table.setName(QStringLiteral("memTable_CFOP"));
        table.AddField("Numero", ftString, 9);
        table.AddField("Serie", ftString, 15);
        table.AddField("CFOP", ftString, 5);
        table.AddField("ValTot", ftFloat);
        table.setIndexFieldNames("CFOP");
        table.Open();
    }

    // Serie is never set and stays null, which the Locate test relies on when it searches for a
    // null Serie.
    void add(const QString& number, const QString& cfop, double value) {
        table.Append();
        table.FieldByName("ValTot").setAsFloat(value);
        table.FieldByName("Numero").setAsString(number);
        table.FieldByName("CFOP").setAsString(cfop);
        table.Post();
    }

    // Removes the rows of one document the way the cancellation does.
    void deleteItemsOf(const QString& number) {
        // The filter is turned off before its text changes, then on again. The loop relies on
        // Delete moving the cursor to the next visible row until none is left. The final
        // setFiltered(false) lets later reads see every row.
        table.setFiltered(false);
        table.setFilter("Numero=" + QuotedStr(number));
        table.setFiltered(true);
        while (!table.Eof()) table.Delete();
        table.setFiltered(false);
    }

    // Walks the current view from First to Eof, so the list shows the order and filter in effect.
    // A null Numero reads as "".
    QStringList rows() {
        QStringList out;
        for (table.First(); !table.Eof(); table.Next())
            out << table.FieldByName("Numero").AsString() + "/" + table.FieldByName("CFOP").AsString();
        return out;
    }

    TFDMemTable table;
};

}  // namespace

TEST_F(ItemTable, RowsComeInTextOrderOfTheIndexFieldWithEqualKeysInInsertionOrder) {
    add("000001", "5405", 1);
    add("000001", "5102", 2);
    add("000002", "5102", 3);
    add("000002", "10", 4);  // text order: "10" before "5102"
    EXPECT_EQ(rows(), QStringList({"000002/10", "000001/5102", "000002/5102", "000001/5405"}));

    // An empty index name returns to insertion order. Ordering by Numero gives the same list here
    // because equal keys keep insertion order (000001/5405 before 000001/5102).
    table.setIndexFieldNames("");
    EXPECT_EQ(rows(), QStringList({"000001/5405", "000001/5102", "000002/5102", "000002/10"}));
    table.setIndexFieldNames("Numero");
    EXPECT_EQ(rows(), QStringList({"000001/5405", "000001/5102", "000002/5102", "000002/10"}));
}

// A compound index and an unknown field are both refused. After the failed attempts, the previous
// index "CFOP" is still in place.
TEST_F(ItemTable, IndexRulesAreChecked) {
    EXPECT_THROW(table.setIndexFieldNames("Numero;CFOP"), EFDException);
    EXPECT_THROW(table.setIndexFieldNames("NOPE"), EFDException);
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("CFOP"));
}

TEST_F(ItemTable, DeleteLoopRemovesEveryRowOfTheCancelledDocumentOnly) {
    add("000001", "5102", 1);
    add("000002", "5102", 2);
    add("000001", "5405", 3);
    add("", "5102", 4);
    add("000003", "5933", 5);
    add("000001", "5933", 6);

    struct Case {
        const char* number;
        QStringList left;
    };
    // The cases run in sequence on the same table, so each list is what remains after all earlier
    // deletions. 000009 matches nothing and deletes nothing.
    const Case cases[] = {
        {"000009", {"000001/5102", "000002/5102", "/5102", "000001/5405", "000003/5933", "000001/5933"}},
        {"000001", {"000002/5102", "/5102", "000003/5933"}},
        {"", {"000002/5102", "000003/5933"}},  // an empty number matches rows with an empty number
        {"000003", {"000002/5102"}},           // its row was the last in order
        {"000002", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        deleteItemsOf(QString::fromLatin1(c.number));
        EXPECT_FALSE(table.Filtered());
        EXPECT_EQ(rows(), c.left);
    }
}

// Numero was never set here, so the filter Numero='' does not match it and the row survives. The
// "" case above deleted only rows whose number was set to "".
TEST_F(ItemTable, AnEmptyValueDoesNotMatchAFieldNeverSet) {
    table.Append();
    table.FieldByName("CFOP").setAsString("5102");
    table.Post();  // Numero stays null
    deleteItemsOf("");
    EXPECT_EQ(table.RecordCount(), 1);
}

// While filtered, appended rows that do not match are stored but hidden. Changing the text while
// Filtered is true takes effect at once, and an empty text shows all four rows.
TEST_F(ItemTable, TheFilterShowsOnlyMatchingRowsAndStoresHiddenAppends) {
    add("000001", "5102", 1);
    add("000002", "5102", 2);
    table.setFilter("Numero='000001'");
    table.setFiltered(true);
    EXPECT_EQ(table.RecordCount(), 1);
    add("000002", "5405", 3);  // stored, not shown
    add("000001", "5405", 4);
    EXPECT_EQ(rows(), QStringList({"000001/5102", "000001/5405"}));
    // Locate searches only the visible rows, so the hidden 000002 rows are not found.
    EXPECT_FALSE(table.Locate("Numero", "000002"));
    table.setFilter("Numero='000002'");
    EXPECT_EQ(rows(), QStringList({"000002/5102", "000002/5405"}));
    table.setFilter("");
    EXPECT_EQ(table.RecordCount(), 4);
    table.setFilter("Numero='000003'");
    table.setFiltered(false);
    EXPECT_EQ(table.RecordCount(), 4);
    table.setFiltered(true);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Eof());
}

// Only the form Name='value' is accepted. The name ignores case, surrounding spaces are dropped,
// and a quote inside the value is doubled. A refused text raises, and because each case first
// resets the filter to "", the filter is left empty.
TEST_F(ItemTable, FilterTextsOfTheSupportedFormAndOthers) {
    add("it's", "5102", 1);
    add("000001", "5405", 2);
    table.setFiltered(true);
    struct Case {
        const char* filter;
        bool accepted;
        int visible;
    };
    const Case cases[] = {
        {"Numero='it''s'", true, 1},
        {"  numero = '000001'  ", true, 1},
        {"CFOP='5102'", true, 1},
        {"Numero=''", true, 0},
        {"Numero='''it''s'''", true, 0},
        {"", true, 2},
        {"Numero='it's'", false, 0},
        {"Numero=000001", false, 0},
        {"Numero<>'000001'", false, 0},
        {"Numero='000001' AND CFOP='5405'", false, 0},
        {"='000001'", false, 0},
        {"Numero='", false, 0},
        {"Numero LIKE '0%'", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        table.setFilter("");
        if (c.accepted) {
            table.setFilter(QString::fromLatin1(c.filter));
            EXPECT_EQ(table.RecordCount(), c.visible);
        } else {
            EXPECT_THROW(table.setFilter(QString::fromLatin1(c.filter)), EFDException);
            EXPECT_EQ(table.Filter(), QString());
        }
    }
    // On an open table, an unknown field is refused at setFilter, and the previous empty filter
    // keeps both rows visible.
    EXPECT_THROW(table.setFilter("NOPE='1'"), EFDException);
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(ItemTable, AFilterOnAMissingFieldIsRefusedWhenItTakesEffect) {
    table.Close();
    // A closed table checks only the form of the filter text. The field is resolved at Open, which
    // raises and keeps the table closed until the filter names a real field.
    table.setFilter("NOPE='1'");  // a closed table takes any well-formed text
    table.setFiltered(true);
    EXPECT_THROW(table.Open(), EFDException);
    EXPECT_FALSE(table.Active());
    table.setFilter("Numero='1'");
    table.Open();
    EXPECT_TRUE(table.Active());
}

TEST_F(ItemTable, FloatFieldsFilterOnTheirRegionalText) {
    // While these regional settings are in force, a float field is compared by its regional text,
    // so 12.5 matches '12,5'.
    RegionalSettings settings(RegionalSettings::brazil());
    add("000001", "5102", 12.5);
    add("000001", "5102", 3);
    table.setFilter("ValTot='12,5'");
    table.setFiltered(true);
    EXPECT_EQ(table.RecordCount(), 1);
}

TEST_F(ItemTable, LocateFindsTheFirstExactMatchInTableOrder) {
    add("000002", "5405", 1);
    add("000002", "5102", 2);
    add("000001", "5102", 3);
    // Table order (by CFOP): 000002/5102, 000001/5102, 000002/5405.
    table.Last();
    EXPECT_TRUE(table.Locate("Numero", "000002"));
    EXPECT_EQ(table.FieldByName("CFOP").AsString(), QStringLiteral("5102"));
    EXPECT_EQ(table.RecNo(), 1);

    struct Case {
        const char* field;
        QVariant value;
        bool found;
        int recNo;  // where the cursor stands afterwards
    };
    // Each case starts from the cursor the previous one left. A miss leaves the cursor in place,
    // and a search starts from the first row in table order wherever the cursor stands. The
    // integer 3 matches the float 3. A null QVariant matches the never-set Serie, while "" does
    // not.
    const Case cases[] = {
        {"Numero", "000001", true, 2},
        {"numero", "000002", true, 1},
        {"Numero", "00000", false, 1},     // no partial match
        {"Numero", "000001 ", false, 1},   // no trimming
        {"CFOP", "5405", true, 3},
        {"ValTot", 3, true, 2},
        {"ValTot", 3.5, false, 2},
        {"Serie", QVariant(), true, 1},     // null matches null
        {"CFOP", "5405", true, 3},
        {"Serie", "", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value.toString().toStdString());
        EXPECT_EQ(table.Locate(QString::fromLatin1(c.field), c.value), c.found);
        EXPECT_EQ(table.RecNo(), c.recNo);
    }
}

TEST(MemTableCase, LocateIsCaseSensitive) {
    TFDMemTable table(QStringLiteral("mem"));
    table.AppendData(dataSet({text("A")}, {{str("abc")}, {str("ABC")}}));
    // Values compare case-sensitively, unlike field names, and the miss leaves RecNo at 2.
    EXPECT_TRUE(table.Locate("A", "ABC"));
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_FALSE(table.Locate("A", "Abc"));
    EXPECT_EQ(table.RecNo(), 2);
}

TEST(MemTableMasterDetail, MovingInTheDocumentsShowsOnlyTheirItems) {
    TFDMemTable documents(QStringLiteral("memTable_Docto"));
    documents.FieldDefs().Add("CZ_NUMDOC", ftString, 9);
    documents.setIndexFieldNames("CZ_NUMDOC");
    documents.Open();
    TFDMemTable items(QStringLiteral("memTable_CFOP"));
    items.FieldDefs().Add("Numero", ftString, 9);
    items.FieldDefs().Add("CFOP", ftString, 5);
    items.setIndexFieldNames("CFOP");
    items.Open();
    // After each scroll of documents, the callback refilters items to the current document number,
    // linking detail to master.
    documents.AfterScroll = [&](TFDMemTable& d) {
        items.setFiltered(false);
        items.setFilter("Numero=" + QuotedStr(d.FieldByName("CZ_NUMDOC").AsString()));
        items.setFiltered(true);
    };
    const std::pair<const char*, const char*> itemRows[] = {
        {"000002", "5405"}, {"000002", "5102"}, {"000001", "5933"}, {"000003", "5102"}};
    for (const auto& [number, cfop] : itemRows) {
        items.Append();
        items.FieldByName("Numero").setAsString(number);
        items.FieldByName("CFOP").setAsString(cfop);
        items.Post();
    }
    for (const char* number : {"000002", "000001"}) {
        documents.Append();
        documents.FieldByName("CZ_NUMDOC").setAsString(number);
        documents.Post();
    }
    // Appending showed the new empty row, so the items are filtered by an empty number.
    EXPECT_EQ(items.RecordCount(), 0);
    documents.First();
    // documents is ordered by number, so First stands on 000001 with one item. Next stands on
    // 000002, whose items come in CFOP order.
    EXPECT_EQ(valuesOf(items, "CFOP"), QStringList({"5933"}));
    documents.Next();
    EXPECT_EQ(valuesOf(items, "CFOP"), QStringList({"5102", "5405"}));
}

// The filtered view over a long mixed run of appends, edits that move a row to
// another filter value, deletes under and outside the filter, filter switches
// and a change of order, checked after every step against the rows computed
// plainly from what was stored. Catches a view or index that misses a row,
// keeps a removed one, or leaves table order.
TEST_F(ItemTable, FilteredViewFollowsEveryChangeOfTheRows) {
    // id is written into ValTot so a row can be found again with Locate.
    struct Stored {
        int id;
        QString numero;
        QString cfop;
    };
    std::vector<Stored> model;  // insertion order; an empty numero was never set (null)
    const QStringList numbers = {"000001", "000002", "000003", ""};
    const QStringList cfops = {"5102", "5405", "10", "5102"};
    bool filtered = false, byCfop = true;
    QString wanted;
    table.setIndexFieldNames("");  // ValTot carries the row id; order set below
    table.setIndexFieldNames("CFOP");

    // A null matches no filter value, not even an empty one.
    const auto shown = [&](const Stored& s) { return !filtered || (!s.numero.isEmpty() && s.numero == wanted); };
    // Filters the model with shown, then sorts stably by CFOP text when byCfop. Stable sorting
    // reproduces the index rule that equal keys keep insertion order.
    const auto expected = [&] {
        std::vector<Stored> rows;
        for (const Stored& s : model)
            if (shown(s)) rows.push_back(s);
        if (byCfop)
            std::stable_sort(rows.begin(), rows.end(), [](const Stored& a, const Stored& b) { return a.cfop < b.cfop; });
        QStringList out;
        for (const Stored& s : rows) out << QString::number(s.id);
        return out;
    };
    const auto actual = [&] {
        QStringList out;
        for (table.First(); !table.Eof(); table.Next()) out << table.FieldByName("ValTot").AsString();
        return out;
    };
    const auto locate = [&](int id) { return table.Locate("ValTot", double(id)); };

    // A linear congruential generator with a fixed seed, so the 600 steps repeat exactly on every
    // run. High bits of the state are taken modulo n.
    unsigned seed = 7;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int nextId = 1;
    for (int step = 0; step < 600; ++step) {
        // op 0-3 appends, 4-5 edit, 6 deletes, 7-8 change the filter and 9 switches the order.
        // With an empty model, op 4, 5 or 6 falls through to the filter branch.
        const unsigned op = next(10);
        if (op < 4) {
            const Stored s{nextId++, numbers[next(4)], cfops[next(4)]};
            table.Append();
            table.FieldByName("ValTot").setAsFloat(s.id);
            // An empty numero is left unset, so the row holds null, as the model assumes.
            if (!s.numero.isEmpty()) table.FieldByName("Numero").setAsString(s.numero);
            table.FieldByName("CFOP").setAsString(s.cfop);
            table.Post();
            model.push_back(s);
        } else if (op < 6 && !model.empty()) {
            // Locate must find the row exactly when the model says it is visible. Hidden rows are
            // skipped because Edit and Delete act on the cursor row.
            Stored& s = model[next(static_cast<unsigned>(model.size()))];
            const bool visible = shown(s);
            ASSERT_EQ(locate(s.id), visible) << step;
            if (!visible) continue;
            table.Edit();
            // next(3) picks one of the three real numbers, never "", so an edit can move a row out
            // of, or into, the filtered view.
            s.numero = numbers[next(3)];
            table.FieldByName("Numero").setAsString(s.numero);
            table.Post();
        } else if (op < 7 && !model.empty()) {
            const size_t at = next(static_cast<unsigned>(model.size()));
            const bool visible = shown(model[at]);
            ASSERT_EQ(locate(model[at].id), visible) << step;
            if (!visible) continue;
            table.Delete();
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op < 9) {
            // The filter text changes at every such step, but Filtered toggles only when next(3)
            // returns 0. This covers text changes both while filtered and while unfiltered.
            wanted = numbers[next(4)];
            table.setFilter("Numero=" + QuotedStr(wanted));
            if (next(3) == 0) {
                filtered = !filtered;
                table.setFiltered(filtered);
            }
        } else {
            byCfop = !byCfop;
            // The order switches between CFOP and insertion order.
            table.setIndexFieldNames(byCfop ? "CFOP" : "");
        }
        // Stops at the first divergence, naming the step and operation.
        ASSERT_EQ(actual(), expected()) << "step " << step << " op " << op;
    }
}
