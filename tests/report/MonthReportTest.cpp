// Preparing the month report into pages.
#include <gtest/gtest.h>

#include <QLocale>
#include <set>

#include "MonthReportFixture.h"
#include "ReportTemplateReader.h"
#include "TFormatSettings.h"

namespace {

// Objects that make up the page header band. A page prepared from an empty table holds exactly
// these names, and every page of a long report repeats each of them once.
const char* const kHeaderObjects[] = {"Memo11", "Memo1", "Memo15", "Memo12", "Line1", "Memo6",
                                      "Memo7",  "Memo9", "Memo10", "Memo8",  "Line2"};

// The names go into a set, so a name that repeats counts once and order is lost. Comparing two
// sets checks only which objects appear, not how often.
std::set<QString> namesOn(const PreparedPage& page) {
    std::set<QString> names;
    for (const PreparedObject& o : page.objects) names.insert(o.name);
    return names;
}

std::set<QString> headerNames() {
    std::set<QString> names;
    for (const char* name : kHeaderObjects) names.insert(QString::fromLatin1(name));
    return names;
}

using MonthReport = MonthReportFixture;

// One input row with the text each column should show once formatted. The raw values exercise
// trimming, zero padding and number formatting.
struct RowCase {
    QString numero;
    QString serie;
    ReportValue valor;
    const char* numeroShown;
    const char* serieShown;
    const char* valorShown;
};

TEST_F(MonthReport, RowsShowTheirValuesInTheColumnFormats) {
    // Traced: "012" shows "12" with its leading zero dropped, and serie "1" is padded to three
    // digits as "001". "12A" and "1B" are not plain numbers and show unchanged. "000123    " trims
    // to "123" and "  2" pads to "002". A null value shows "0.00", and 0.005 rounds up to "0.01".
    const RowCase cases[] = {
        {QStringLiteral("012"), QStringLiteral("1"), number(12.5), "12", "001", "12.50"},
        {QStringLiteral("7"), QStringLiteral("23"), number(0), "7", "023", "0.00"},
        {QStringLiteral("12A"), QStringLiteral("1B"), number(1234.5), "12A", "1B", "1.234.50"},
        {QStringLiteral("000123    "), QStringLiteral("  2"), nullNumber(), "123", "002", "0.00"},
        {QString(), QString(), number(0.005), "", "", "0.01"},
    };
    std::vector<RowsDataSource::Row> rows;
    for (const RowCase& c : cases) rows.push_back(document(c.numero, c.serie, c.valor));
    setRows(rows);
    const PreparedPages& pages = prepare();
    ASSERT_EQ(pages.size(), 1u);
    const QStringList numeros = textsOf(pages[0], "Memo5");
    const QStringList series = textsOf(pages[0], "Memo3");
    const QStringList valores = textsOf(pages[0], "frxDBDataset1AD_VALOR");
    // Only the number column's size is asserted. The other two columns are indexed alongside it,
    // one text object per row.
    ASSERT_EQ(numeros.size(), static_cast<qsizetype>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(numeros[i], QString::fromLatin1(cases[i].numeroShown)) << i;
        EXPECT_EQ(series[i], QString::fromLatin1(cases[i].serieShown)) << i;
        EXPECT_EQ(valores[i], QString::fromLatin1(cases[i].valorShown)) << i;
    }
    // RowCase sets no date or key, so these two values come from what the fixture's document()
    // supplies for every row.
    EXPECT_EQ(textsOf(pages[0], "Memo4").first(), QStringLiteral("15/06/2025"));
    EXPECT_EQ(textsOf(pages[0], "Memo2").first(), QStringLiteral("3525061234567800019565001000000012"));
}

// Traced: the header starts at the 10 mm top margin and is 21 mm tall, so the first row stands at
// 31.00. The next row is at 31.00 + 3.70 = 34.70. After two rows the footer band starts at 38.40.
// Its line sits 0.53 mm into it, the total 1.00 mm and the summary box 9.00 mm.
TEST_F(MonthReport, PlacesBandsOneUnderAnotherFromTheTopMargin) {
    setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(10)),
             document(QStringLiteral("2"), QStringLiteral("1"), number(20))});
    const PreparedPage& page = prepare().at(0);
    EXPECT_EQ(page.size, QSizeF(210, 297));
    const auto at = [&](const char* name, int i) { return page.objectsNamed(QString::fromLatin1(name)).at(i)->box; };
    EXPECT_EQ(at("Memo11", 0), QRectF(12.00, 10.00, 102.00, 6.60));
    // A line keeps its length as width and has a height of zero.
    EXPECT_EQ(at("Line1", 0), QRectF(12.00, 25.53, 186.00, 0));
    // Rows start under the 21 mm header and follow every 3.70 mm.
    EXPECT_EQ(at("Memo5", 0), QRectF(40.06, 31.00, 17.00, 3.60));
    EXPECT_NEAR(at("Memo5", 1).top(), 34.70, 1e-9);
    // The footer follows the last row.
    EXPECT_NEAR(at("Line3", 0).top(), 38.40 + 0.53, 1e-9);
    EXPECT_NEAR(at("Memo13", 0).top(), 39.40, 1e-9);
    EXPECT_NEAR(at("Memo14", 0).top(), 47.40, 1e-9);
    EXPECT_EQ(at("Memo14", 0).size(), QSizeF(181.00, 30.00));
}

TEST_F(MonthReport, HeaderShowsTheVariablesAndTheCaptions) {
    setVariable("EMPRESA_NOME", QStringLiteral("D'AVILA & CIA'"));
    // The expected text keeps "ç" in lower case, so UpperCase is expected to change only ASCII
    // letters.
    setVariable("MES", UpperCase(QStringLiteral("março/2025")));
    const PreparedPage& page = prepare().at(0);
    EXPECT_EQ(textsOf(page, "Memo11"), QStringList{QStringLiteral("D'AVILA & CIA'")});
    // The test sets no value for this field, so it shows the fixture's own default.
    EXPECT_EQ(textsOf(page, "Memo12"), QStringList{QStringLiteral("12345678000195")});
    EXPECT_EQ(textsOf(page, "Memo1"), QStringList{QStringLiteral("ARQUIVOS XML NFC-e")});
    EXPECT_EQ(textsOf(page, "Memo15"), QStringList{QStringLiteral("MARçO/2025")});
    const QStringList captions = {QStringLiteral("DATA"), QStringLiteral("NUMERO"), QStringLiteral("SERIE"),
                                  QStringLiteral("VALOR"), QStringLiteral("NUMERO DA CHAVE")};
    QStringList shown;
    // Texts are gathered in the order listed here, not in the order the objects stand on the page.
    for (const char* name : {"Memo6", "Memo7", "Memo9", "Memo10", "Memo8"}) shown << textsOf(page, name);
    EXPECT_EQ(shown, captions);
}

TEST_F(MonthReport, FooterShowsTheTotalAndTheMissingNumbers) {
    setRows({document(QStringLiteral("5"), QStringLiteral("1"), number(10)),
             document(QStringLiteral("6"), QStringLiteral("1"), number(20.5)),
             document(QStringLiteral("9"), QStringLiteral("1"), number(0.25))});
    setVariable("RESUMO", QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 7, 8, "));
    const PreparedPage& page = prepare().at(0);
    // 10 + 20.5 + 0.25 = 30.75; the summary text is shown exactly as set.
    EXPECT_EQ(textsOf(page, "Memo13"), QStringList{QStringLiteral("30.75")});
    EXPECT_EQ(textsOf(page, "Memo14"), QStringList{QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 7, 8, ")});
    EXPECT_EQ(page.objectsNamed(QStringLiteral("Line3")).size(), 1u);
}

TEST_F(MonthReport, TotalCountsEmptyValuesAsZeroAndUsesTheGroupSeparator) {
    setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(1000)),
             document(QStringLiteral("2"), QStringLiteral("1"), nullNumber()),
             document(QStringLiteral("3"), QStringLiteral("1"), number(234.5))});
    // 1000 + 0 + 234.5 = 1234.5. Under the Brazilian locale the thousands separator is a dot, and
    // the decimals still follow a dot.
    EXPECT_EQ(textsOf(prepare().at(0), "Memo13"), QStringList{QStringLiteral("1.234.50")});
    // The locale is process-wide state read at prepare time, so the same pages re-prepared pick up
    // the US comma grouping.
    TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(textsOf(prepare().at(0), "Memo13"), QStringList{QStringLiteral("1,234.50")});
    // Restores the locale the other tests expect. Both checks above are EXPECTs, so this line runs
    // even when one of them fails.
    TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

TEST_F(MonthReport, UnsetOrEmptyResumoLeavesTheBoxBlankButKeepsLineAndTotal) {
    setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(1))});
    // With RESUMO never set, the box still exists and is empty rather than missing.
    EXPECT_EQ(textsOf(prepare().at(0), "Memo14"), QStringList{QString()});
    setVariable("RESUMO", QString());
    const PreparedPage& page = prepare().at(0);
    EXPECT_EQ(textsOf(page, "Memo14"), QStringList{QString()});
    EXPECT_EQ(textsOf(page, "Memo13"), QStringList{QStringLiteral("1.00")});
    EXPECT_EQ(page.objectsNamed(QStringLiteral("Line3")).size(), 1u);
}

// No row means no footer: neither the total nor the summary prints, though RESUMO is set. Both an
// open and a closed empty table give the same single page.
TEST_F(MonthReport, TableWithoutRowsGivesOnePageWithTheHeaderAlone) {
    setVariable("RESUMO", QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 2, "));
    for (bool open : {true, false}) {
        setRows({}, open);
        const PreparedPages& pages = prepare();
        ASSERT_EQ(pages.size(), 1u) << "open " << open;
        EXPECT_EQ(namesOn(pages[0]), headerNames()) << "open " << open;
        EXPECT_EQ(textsOf(pages[0], "Memo11"), QStringList{QStringLiteral("MERCADO MODELO")});
    }
}

// Traced: 297 − 10 − 10 = 277 mm, and 277 − 21 = 256 mm. 256 / 3.70 = 69.2, so 69 rows fit. 150
// rows split as 69 + 69 + 12.
TEST_F(MonthReport, LongListsRepeatTheHeaderAndEndWithOneFooter) {
    // 69 rows of 3.70 mm fit under the 21 mm header between the 10 mm margins.
    setNumberedRows(150);
    setVariable("RESUMO", QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 151, "));
    const PreparedPages& pages = prepare();
    ASSERT_EQ(pages.size(), 3u);
    const int rowsPerPage[] = {69, 69, 12};
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        for (const char* name : kHeaderObjects) EXPECT_EQ(pages[p].objectsNamed(QString::fromLatin1(name)).size(), 1u) << name;
        EXPECT_EQ(textsOf(pages[p], "Memo11"), QStringList{QStringLiteral("MERCADO MODELO")});
        EXPECT_EQ(textsOf(pages[p], "Memo15"), QStringList{QStringLiteral("JUNHO/2025")});
        EXPECT_EQ(textsOf(pages[p], "Memo5").size(), rowsPerPage[p]);
        for (const PreparedObject* row : pages[p].objectsNamed(QStringLiteral("Memo5")))
            EXPECT_LE(row->box.top() + 3.70, 287.0 + 1e-9);
        EXPECT_EQ(pages[p].objectsNamed(QStringLiteral("Memo13")).size(), p == 2 ? 1u : 0u);
        EXPECT_EQ(pages[p].objectsNamed(QStringLiteral("Memo14")).size(), p == 2 ? 1u : 0u);
    }
    // Numbered rows start at 1, so page two opens with row 70. Totals equal the row count, so each
    // row is worth 1.
    EXPECT_EQ(textsOf(pages[1], "Memo5").first(), QStringLiteral("70"));
    EXPECT_EQ(textsOf(pages[2], "Memo5").last(), QStringLiteral("150"));
    EXPECT_EQ(textsOf(pages[2], "Memo13"), QStringList{QStringLiteral("150.00")});
    EXPECT_EQ(textsOf(pages[2], "Memo14"), QStringList{QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 151, ")});
}

// Traced: 57 rows end at 31 + 57 × 3.70 = 241.9, and 241.9 + 43 = 284.9 ≤ 287. 58 rows end at
// 245.6, and 245.6 + 43 = 288.6 > 287. All 58 rows still fit on page one, so only the footer moves
// on.
TEST_F(MonthReport, FooterThatDoesNotFitGoesToANewPageUnderTheHeader) {
    // 57 rows leave room for the 43 mm footer; 58 do not.
    for (int rows : {57, 58}) {
        setNumberedRows(rows);
        const PreparedPages& pages = prepare();
        SCOPED_TRACE(rows);
        ASSERT_EQ(pages.size(), rows == 57 ? 1u : 2u);
        const PreparedPage& last = pages.back();
        ASSERT_EQ(last.objectsNamed(QStringLiteral("Memo13")).size(), 1u);
        EXPECT_EQ(textsOf(last, "Memo13"), QStringList{QStringLiteral("%1.00").arg(rows)});
        EXPECT_LE(last.objectsNamed(QStringLiteral("Memo14"))[0]->box.bottom(), 287.0);
        EXPECT_EQ(last.objectsNamed(QStringLiteral("Memo11")).size(), 1u);
    }
}

TEST_F(MonthReport, StartsAtTheFirstRowWhateverRowIsCurrent) {
    setNumberedRows(3);
    // Moves the current row before preparing; preparation rewinds to the first row regardless.
    source->moveTo(2);
    EXPECT_EQ(textsOf(prepare().at(0), "Memo5"), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(source->eof());  // the walk ends past the last row; the table stays open
}

TEST_F(MonthReport, ClearLastReportDiscardsOrKeepsEarlierPages) {
    setNumberedRows(2);
    // Preparing twice with clearing gives one page, not two: the first set is discarded.
    report.PrepareReport(true);
    report.PrepareReport(true);
    EXPECT_EQ(report.preparedPages().size(), 1u);
    const std::shared_ptr<const PreparedPages> first = report.sharedPreparedPages();
    // Without clearing, the new pages are appended after the earlier ones, and those stay equal to
    // what was first prepared.
    report.PrepareReport(false);
    EXPECT_EQ(report.preparedPages().size(), 2u);
    EXPECT_EQ(report.preparedPages().front(), first->front());
    // Whoever still shows the earlier pages keeps them as they were prepared.
    EXPECT_EQ(first->size(), 1u);
    report.PrepareReport(true);
    EXPECT_EQ(report.preparedPages().size(), 1u);
    EXPECT_EQ(first->size(), 1u);
}

TEST_F(MonthReport, ShowsTheValuesOfTheLatestVariablesAndRows) {
    setNumberedRows(2);
    prepare();
    // Variables and rows are read on every prepare, so changes after an earlier prepare show on
    // the next one.
    setVariable("EMPRESA_NOME", QStringLiteral("OUTRA EMPRESA"));
    setRows({document(QStringLiteral("9"), QStringLiteral("2"), number(3))});
    const PreparedPage& page = prepare().at(0);
    EXPECT_EQ(textsOf(page, "Memo11"), QStringList{QStringLiteral("OUTRA EMPRESA")});
    EXPECT_EQ(textsOf(page, "Memo5"), QStringList{QStringLiteral("9")});
    EXPECT_EQ(textsOf(page, "Memo13"), QStringList{QStringLiteral("3.00")});
}

TEST_F(MonthReport, FieldsMissingFromTheTableOrAliasesShowEmpty) {
    setRows({{{QStringLiteral("AD_VALOR"), number(2)}}});
    // Aliases decide which table fields the report sees. A field left out of them shows empty,
    // just as a field the row lacks does.
    link.FieldAliases = QStringList{QStringLiteral("AD_VALOR=AD_VALOR"), QStringLiteral("AD_NUMERO=AD_NUMERO")};
    const PreparedPage& page = prepare().at(0);
    EXPECT_EQ(textsOf(page, "Memo4"), QStringList{QString()});   // no alias
    EXPECT_EQ(textsOf(page, "Memo2"), QStringList{QString()});   // alias, no field
    EXPECT_EQ(textsOf(page, "frxDBDataset1AD_VALOR"), QStringList{QStringLiteral("2.00")});
}

// The paper is square, so landscape leaves it at 100 × 100 mm. The 150 mm band can never fit under
// the header on a 90 mm printable height. Each row is then placed once on a page of its own, and
// the second row's text stands at 5 + 20 = 25 mm.
TEST(ReportBuilder, BandTallerThanThePageIsPrintedOncePerPageInsteadOfLoopingForever) {
    TfrxReport report;
    report.LoadFromJson(R"({"format": "qzt-report-template", "version": 1, "dataSets": ["L"],
      "page": {"paperSize": 0, "paperWidth": 100, "paperHeight": 100, "orientation": "landscape",
               "marginLeft": 5, "marginRight": 5, "marginTop": 5, "marginBottom": 5},
      "bands": [{"name": "Head", "kind": "pageHeader", "height": 20, "objects": []},
                {"name": "Rows", "kind": "masterData", "dataSet": "L", "height": 150, "objects": [
                  {"name": "V", "kind": "text", "left": 0, "top": 0, "width": 10, "height": 5,
                   "text": "[L.\"N\"]", "font": {"size": 7}}]}]})");
    RowsDataSource rows({{{QStringLiteral("N"), text(QStringLiteral("a"))}},
                         {{QStringLiteral("N"), text(QStringLiteral("b"))}}});
    TfrxDBDataset link;
    link.UserName = QStringLiteral("L");
    link.SetDataSource(&rows);
    report.AddDataSet(&link);
    report.PrepareReport(true);
    const PreparedPages& pages = report.preparedPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size, QSizeF(100, 100));
    EXPECT_EQ(pages[1].objectsNamed(QStringLiteral("V")).at(0)->text, QStringLiteral("b"));
    EXPECT_EQ(pages[1].objectsNamed(QStringLiteral("V")).at(0)->box.top(), 25);
}

}  // namespace
