// Saving a prepared report and opening it again.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "MonthReportFixture.h"
#include "PreparedReportFile.h"

namespace {

using PreparedReportFiles = MonthReportFixture;

// 100 rows fill two pages (69 + 31). The company name carries quotes, a backslash and brackets,
// which must come back from the file unchanged.
TEST_F(PreparedReportFiles, SavedReportOpensWithTheSamePages) {
    setNumberedRows(100);
    setVariable("EMPRESA_NOME", QStringLiteral("AÇOUGUE D'OURO \"1\" \\ [x]"));
    setVariable("RESUMO", QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 101, "));
    const PreparedPages& pages = prepare();
    ASSERT_EQ(pages.size(), 2u);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("month.qzr"));
    PreparedReportFile::save(pages, file);
    EXPECT_EQ(PreparedReportFile::load(file), pages);
    // Saving again replaces the file.
    PreparedReportFile::save(PreparedPages(pages.begin(), pages.begin() + 1), file);
    EXPECT_EQ(PreparedReportFile::load(file).size(), 1u);
}

TEST(PreparedReportFile, ReportsFilesItCannotUse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_THROW(PreparedReportFile::load(dir.filePath(QStringLiteral("missing.qzr"))), Exception);
    // A missing file and a folder that does not exist are both reported by throwing Exception.
    EXPECT_THROW(PreparedReportFile::save({}, dir.filePath(QStringLiteral("no/such/folder/x.qzr"))), Exception);
}

TEST(PreparedReportFile, RejectsDamagedContent) {
    const QByteArray good = PreparedReportFile::toJson({PreparedPage{
        QSizeF(210, 297),
        {PreparedObject{PreparedObject::Kind::Text, QStringLiteral("T"), QRectF(1, 2, 3, 4), QStringLiteral("x"),
                        ReportFont{}, HorizontalAlignment::Right, true, true},
         PreparedObject{PreparedObject::Kind::Line, QStringLiteral("L"), QRectF(1, 2, 3, 0), {}, ReportFont{},
                        HorizontalAlignment::Left, true, true}}}});
    ASSERT_EQ(PreparedReportFile::fromJson(good).at(0).objects.size(), 2u);
    // Replaces a piece of the valid JSON. The EXPECT makes sure that piece really occurs, so each
    // case damages the text it names.
    const auto damaged = [&](const char* from, const char* to) {
        QByteArray json = good;
        EXPECT_TRUE(json.contains(from)) << from;
        return json.replace(from, to);
    };
    // Covers input that is empty, cut short or of the wrong shape, a foreign format tag, an
    // unknown version, an extra key, and widths that are negative or huge. It also covers an
    // unknown kind, a mistyped text, an unknown alignment and a null font size; each must throw.
    const QByteArray cases[] = {
        "", "{", "[1]", "{}",
        damaged("qzt-prepared-report", "qzt-report-template"),
        damaged("\"version\":1", "\"version\":7"),
        damaged("\"pages\":[", "\"pages\":[],\"x\":["),
        damaged("\"width\":210", "\"width\":-210"),
        damaged("\"width\":210", "\"width\":1e300"),
        damaged("\"kind\":\"line\"", "\"kind\":\"circle\""),
        damaged("\"text\":\"x\"", "\"text\":7"),
        damaged("\"alignment\":\"right\"", "\"alignment\":\"up\""),
        damaged("\"size\":10", "\"size\":null"),
    };
    for (const QByteArray& json : cases) EXPECT_THROW(PreparedReportFile::fromJson(json), Exception) << json.constData();
}

}  // namespace
