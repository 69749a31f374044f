// The month report template and the checks the template reader makes.
#include <gtest/gtest.h>

#include <QFile>

#include "ReportTemplateReader.h"
#include "SysUtils.h"
#include "TfrxReport.h"

namespace {

// Builds a TfrxReport on the stack, loads the month template from the Qt resource
// ":/forms/frxReport1.json" and returns the template it read by value, so each test starts from a
// fresh load and shares no report with any other test.
ReportTemplate monthTemplate() {
    TfrxReport report;
    report.LoadFromResource(QStringLiteral(":/forms/frxReport1.json"));
    return report.reportTemplate();
}

// One expected object of the month template. The band, text, size, bold, alignment, pattern and
// decimal separator fields are checked only for text objects, so line rows carry zeros there. An
// empty pattern means the object has no number format, and a zero decimalSeparator means a null
// QChar is expected.
struct ExpectedObject {
    const char* band;
    const char* name;
    const char* kind;
    const char* text;
    double left, top, width, height;
    double size;
    bool bold;
    HorizontalAlignment alignment;
    const char* pattern;
    char decimalSeparator;
};

// One-letter aliases keep each row of the table below on a single line.
constexpr auto L = HorizontalAlignment::Left;
constexpr auto C = HorizontalAlignment::Center;
constexpr auto R = HorizontalAlignment::Right;

// Rows follow the order in which HoldsExactlyTheListedObjects walks the template: bands in order,
// then the objects of each band in order. The test matches rows by a running index, so moving an
// object within the template JSON fails the test even when its values are unchanged.
const ExpectedObject kMonthObjects[] = {
    {"PageHeader1", "Memo11", "text", "[EMPRESA_NOME]", 2.00, 0.00, 102.00, 6.60, 12, true, L, "", 0},
    {"PageHeader1", "Memo1", "text", "ARQUIVOS XML NFC-e", 129.00, 0.00, 60.00, 5.00, 10, true, R, "", 0},
    {"PageHeader1", "Memo15", "text", "[MES]", 129.00, 6.00, 60.00, 5.00, 10, true, R, "", 0},
    {"PageHeader1", "Memo12", "text", "[EMPRESA_CNPJ]", 2.00, 7.00, 101.00, 3.60, 7, false, L, "", 0},
    {"PageHeader1", "Line1", "line", "", 2.00, 15.53, 186.00, 0, 0, false, L, "", 0},
    {"PageHeader1", "Memo6", "text", "DATA", 2.32, 16.00, 25.00, 3.60, 7, false, L, "", 0},
    {"PageHeader1", "Memo7", "text", "NUMERO", 30.12, 16.00, 13.00, 3.60, 7, false, C, "", 0},
    {"PageHeader1", "Memo9", "text", "SERIE", 49.91, 16.00, 11.00, 3.60, 7, false, C, "", 0},
    {"PageHeader1", "Memo10", "text", "VALOR", 66.32, 16.00, 21.00, 3.60, 7, false, R, "", 0},
    {"PageHeader1", "Memo8", "text", "NUMERO DA CHAVE", 116.32, 16.00, 72.00, 3.60, 7, false, L, "", 0},
    {"PageHeader1", "Line2", "line", "", 2.00, 20.00, 186.00, 0, 0, false, L, "", 0},
    {"MasterData1", "Memo4", "text", "[frxDBDataset1.\"virtualData\"]", 3.00, 0.00, 25.00, 3.60, 7, false, L, "", 0},
    {"MasterData1", "Memo5", "text", "[frxDBDataset1.\"AD_NUMEROCFE\"]", 30.06, 0.00, 17.00, 3.60, 7, false, C, "########0", 0},
    {"MasterData1", "Memo3", "text", "[frxDBDataset1.\"AD_SERIE\"]", 50.12, 0.00, 11.00, 3.60, 7, false, C, "000", 0},
    {"MasterData1", "frxDBDataset1AD_VALOR", "text", "[frxDBDataset1.\"AD_VALOR\"]", 67.47, 0.00, 21.00, 3.60, 7, false, R, "###,##0.00", '.'},
    {"MasterData1", "Memo2", "text", "[frxDBDataset1.\"AD_NUMERO\"]", 117.00, 0.00, 72.00, 3.60, 7, false, L, "", 0},
    {"Footer1", "Line3", "line", "", 2.00, 0.53, 186.00, 0, 0, false, L, "", 0},
    {"Footer1", "Memo13", "text", "[SUM(<frxDBDataset1.\"AD_VALOR\">,MasterData1)]", 67.53, 1.00, 21.00, 3.60, 7, false, R, "###,##0.00", '.'},
    {"Footer1", "Memo14", "text", "[RESUMO]", 4.00, 9.00, 181.00, 30.00, 7, false, L, "", 0},
};

// Expects paper size 9 to give 210 x 297, portrait, with a margin of 10 on every side. It then
// expects three bands in this order: a page header, a master data band bound to the only declared
// data set, and a footer that names MasterData1 as its master band.
TEST(MonthReportTemplate, PageAndBandsAreThoseOfTheMonthReport) {
    const ReportTemplate t = monthTemplate();
    EXPECT_EQ(t.dataSets, QStringList{QStringLiteral("frxDBDataset1")});
    EXPECT_EQ(t.previewZoom, 1.0);
    EXPECT_EQ(t.page.paperSize, 9);
    EXPECT_EQ(t.page.pageWidth(), 210);
    EXPECT_EQ(t.page.pageHeight(), 297);
    EXPECT_FALSE(t.page.landscape);
    EXPECT_EQ(t.page.marginLeft, 10);
    EXPECT_EQ(t.page.marginRight, 10);
    EXPECT_EQ(t.page.marginTop, 10);
    EXPECT_EQ(t.page.marginBottom, 10);

    // ASSERT rather than EXPECT, so the indexing into bands[0..2] below never runs when fewer than
    // three bands were read.
    ASSERT_EQ(t.bands.size(), 3u);
    EXPECT_EQ(t.bands[0].name, QStringLiteral("PageHeader1"));
    EXPECT_EQ(t.bands[0].kind, ReportBand::Kind::PageHeader);
    EXPECT_DOUBLE_EQ(t.bands[0].height, 21.00);
    EXPECT_EQ(t.bands[1].name, QStringLiteral("MasterData1"));
    EXPECT_EQ(t.bands[1].kind, ReportBand::Kind::MasterData);
    EXPECT_EQ(t.bands[1].dataSet, QStringLiteral("frxDBDataset1"));
    EXPECT_DOUBLE_EQ(t.bands[1].height, 3.70);
    EXPECT_EQ(t.bands[2].name, QStringLiteral("Footer1"));
    EXPECT_EQ(t.bands[2].kind, ReportBand::Kind::Footer);
    EXPECT_EQ(t.bands[2].masterBand, QStringLiteral("MasterData1"));
    EXPECT_DOUBLE_EQ(t.bands[2].height, 43.00);
}

TEST(MonthReportTemplate, HoldsExactlyTheListedObjects) {
    const ReportTemplate t = monthTemplate();
    // A single index runs across all bands, so the table must list every object of the whole
    // template, not those of one band.
    std::size_t index = 0;
    for (const ReportBand& band : t.bands) {
        for (const ReportObject& o : band.objects) {
            // Stops at the first object beyond the table's end, so the row below is never read out
            // of range; the streamed name shows which object was not expected.
            ASSERT_LT(index, std::size(kMonthObjects)) << "extra object " << o.name.toStdString();
            const ExpectedObject& e = kMonthObjects[index++];
            // Tags every failure below with the expected object's name, since a single loop checks
            // all 19 rows.
            SCOPED_TRACE(e.name);
            EXPECT_EQ(band.name, QString::fromLatin1(e.band));
            EXPECT_EQ(o.name, QString::fromLatin1(e.name));
            // The table holds the kind as text; only "line" maps to Kind::Line, and every other
            // row is expected to be Kind::Text.
            EXPECT_EQ(o.kind, QLatin1String(e.kind) == QLatin1String("line") ? ReportObject::Kind::Line
                                                                              : ReportObject::Kind::Text);
            EXPECT_DOUBLE_EQ(o.left, e.left);
            EXPECT_DOUBLE_EQ(o.top, e.top);
            EXPECT_DOUBLE_EQ(o.width, e.width);
            // Lines are checked only for position and width; their rows hold zeros for height,
            // text and font, so the remaining checks would fail for them.
            if (o.kind == ReportObject::Kind::Line) continue;
            EXPECT_EQ(o.text, QString::fromUtf8(e.text));
            EXPECT_DOUBLE_EQ(o.height, e.height);
            // The family is not in the table: every text object is expected to use Arial.
            EXPECT_EQ(o.font.family, QStringLiteral("Arial"));
            EXPECT_EQ(o.font.pointSize, e.size);
            EXPECT_EQ(o.font.bold, e.bold);
            EXPECT_EQ(o.alignment, e.alignment);
            EXPECT_TRUE(o.wordWrap);
            EXPECT_TRUE(o.clipped);
            // isNumber must be true exactly when the row has a pattern. For example, Memo5 with
            // "########0" is a number, while Memo4 with "" is not.
            EXPECT_EQ(o.format.isNumber, e.pattern[0] != 0);
            EXPECT_EQ(o.format.pattern, QString::fromLatin1(e.pattern));
            // Only the two money objects (AD_VALOR and its SUM) expect '.'; every other row has 0
            // and expects a null QChar.
            EXPECT_EQ(o.format.decimalSeparator, e.decimalSeparator ? QChar(e.decimalSeparator) : QChar());
            // The template never sets a thousand separator; the ValueFormatter tests show that
            // grouping then follows the regional settings.
            EXPECT_TRUE(o.format.thousandSeparator.isNull());
        }
    }
    // Catches the opposite of the ASSERT above: the table lists more objects than the template
    // holds.
    EXPECT_EQ(index, std::size(kMonthObjects));
}

// A valid small template; each bad case below changes one thing in it.
const char* const kSmallTemplate = R"({
  "format": "qzt-report-template", "version": 1, "dataSets": ["Link"],
  "page": {"paperSize": 9, "paperWidth": 210, "paperHeight": 297, "orientation": "portrait",
           "marginLeft": 10, "marginRight": 10, "marginTop": 10, "marginBottom": 10},
  "bands": [
    {"name": "Header", "kind": "pageHeader", "height": 10, "objects": [
      {"name": "Title", "kind": "text", "left": 0, "top": 0, "width": 50, "height": 5, "text": "[TITLE]",
       "font": {"size": 10}}]},
    {"name": "Rows", "kind": "masterData", "dataSet": "Link", "height": 5, "objects": [
      {"name": "Value", "kind": "text", "left": 0, "top": 0, "width": 50, "height": 5, "text": "[Link.\"V\"]",
       "font": {"size": 7}, "displayFormat": {"kind": "number", "pattern": "0.00"}}]},
    {"name": "Total", "kind": "footer", "masterBand": "Rows", "height": 5, "objects": [
      {"name": "Sum", "kind": "text", "left": 0, "top": 0, "width": 50, "height": 5,
       "text": "[SUM(<Link.\"V\">,Rows)]", "font": {"size": 7}}]}
  ]})";

// Returns a copy of kSmallTemplate with every occurrence of `from` replaced. The EXPECT turns a
// mistyped `from` into a failure; without it the valid template would come back unchanged and show
// up as "accepted".
QByteArray changed(const char* from, const char* to) {
    QByteArray json(kSmallTemplate);
    EXPECT_TRUE(json.contains(from)) << from;
    return json.replace(from, to);
}

// The footer's "[SUM(...)]" text must parse to a Sum part first, and the master data value must
// keep its pattern "0.00".
TEST(ReportTemplateReader, ReadsTheSmallTemplate) {
    const ReportTemplate t = ReportTemplateReader::read(kSmallTemplate);
    ASSERT_EQ(t.bands.size(), 3u);
    EXPECT_EQ(t.bands[2].objects[0].parts[0].kind, TextPart::Kind::Sum);
    EXPECT_EQ(t.bands[1].objects[0].format.pattern, QStringLiteral("0.00"));
}

// A broken template and a fragment that must appear in the message of the exception it raises.
struct BadTemplate {
    QByteArray json;
    const char* message;
};

// Each case breaks one thing, and the fragment is often the JSON path of that thing, such as
// "bands[0].kind". Example: marginLeft 200 on a 210 wide page with marginRight 10 leaves 210 - 200
// - 10 = 0 of width, hence "no printable area". An undeclared data set is caught both in a band's
// dataSet and in a field named in text. "used twice" covers an object name repeated across bands
// and a repeated band name. Turning the footer into a second page header gives "at most one".
TEST(ReportTemplateReader, RejectsBrokenTemplatesNamingTheProblem) {
    const BadTemplate cases[] = {
        {"not json", "not valid JSON"},
        {"[]", "not a JSON object"},
        {changed("qzt-report-template", "other"), "\"format\""},
        {changed("\"version\": 1", "\"version\": 2"), "\"version\""},
        {changed("\"paperWidth\": 210", "\"paperWidth\": -1"), "page.paperWidth"},
        {changed("\"orientation\": \"portrait\"", "\"orientation\": \"sideways\""), "page.orientation"},
        {changed("\"marginLeft\": 10", "\"marginLeft\": 200"), "no printable area"},
        {changed("\"kind\": \"pageHeader\"", "\"kind\": \"pageFooter\""), "bands[0].kind"},
        {changed("\"height\": 10,", "\"height\": \"10\","), "bands[0].height"},
        {changed("\"text\": \"[TITLE]\"", "\"text\": \"[TITLE\""), "Unclosed"},
        {changed("\"text\": \"[TITLE]\"", "\"text\": \"[TITLE()]\""), "Unknown expression"},
        {changed("\"font\": {\"size\": 10}", "\"font\": {\"size\": 0}"), "font.size"},
        {changed("\"font\": {\"size\": 10}", "\"font\": {\"size\": 10}, \"fixedSize\": false"), "fixedSize"},
        {changed("\"font\": {\"size\": 10}", "\"font\": {\"size\": 10}, \"alignment\": \"justify\""), "alignment"},
        {changed("\"kind\": \"number\"", "\"kind\": \"date\""), "displayFormat.kind"},
        {changed("\"pattern\": \"0.00\"", "\"pattern\": \"0.00\", \"decimalSeparator\": \".,\""), "decimalSeparator"},
        {changed("\"dataSet\": \"Link\"", "\"dataSet\": \"Other\""), "undeclared data set \"Other\""},
        {changed("[Link.\\\"V\\\"]", "[Other.\\\"V\\\"]"), "undeclared data set \"Other\""},
        {changed("\"masterBand\": \"Rows\"", "\"masterBand\": \"Header\""), "names no master data band"},
        {changed(",Rows)]", ",Header)]"), "no data band"},
        {changed("\"name\": \"Sum\"", "\"name\": \"Title\""), "used twice"},
        {changed("\"name\": \"Total\"", "\"name\": \"Rows\""), "used twice"},
        {changed("\"name\": \"Total\", \"kind\": \"footer\", \"masterBand\": \"Rows\"",
                 "\"name\": \"Total\", \"kind\": \"pageHeader\""), "at most one"},
    };
    // A template that reads without error is recorded by ADD_FAILURE and the loop goes on. An
    // exception not derived from Exception escapes the loop and fails the whole test.
    for (const BadTemplate& c : cases) {
        try {
            ReportTemplateReader::read(c.json);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message)))
                << "expected \"" << c.message << "\" in: " << e.what();
        }
    }
}

// After a good load, an empty JSON object and a missing file must both throw, and the three bands
// read earlier must still be there.
TEST(TfrxReport, AFailedLoadKeepsTheTemplateItHad) {
    TfrxReport report;
    report.LoadFromResource(QStringLiteral("forms/frxReport1.json"));
    EXPECT_THROW(report.LoadFromJson("{}"), Exception);
    EXPECT_THROW(report.LoadFromFile(QStringLiteral("/nonexistent/template.json")), Exception);
    EXPECT_EQ(report.reportTemplate().bands.size(), 3u);
}

// A report with no template must refuse to prepare. With the small template loaded but nothing
// linked to "Link", the message must name that data set exactly.
TEST(TfrxReport, PreparingWithoutATemplateOrItsDataLinkFails) {
    TfrxReport empty;
    EXPECT_THROW(empty.PrepareReport(true), Exception);

    TfrxReport report;
    report.LoadFromJson(kSmallTemplate);
    try {
        report.PrepareReport(true);
        ADD_FAILURE() << "prepared without its data link";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The data set \"Link\" is not linked to the report"));
    }
    // The failed prepare must leave no pages behind.
    EXPECT_TRUE(report.preparedPages().empty());
}

}  // namespace
