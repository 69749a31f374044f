// Painting prepared pages: text shows where it stands, clipping cuts text at the
// edge of its box, and printing gives one sheet per page.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "MonthReportFixture.h"
#include "ReportPainter.h"
#include "ReportPreviewDialog.h"

namespace {

constexpr double kDpi = 150;

QRect pixelsOf(const QRectF& mm) {
    const double s = kDpi / 25.4;
    return QRect(QPoint(static_cast<int>(mm.left() * s), static_cast<int>(mm.top() * s)),
                 QPoint(static_cast<int>(mm.right() * s) - 1, static_cast<int>(mm.bottom() * s) - 1));
}

int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++count;
    return count;
}

using ReportPainting = MonthReportFixture;

TEST_F(ReportPainting, PaintedPageIsInkedWhereTextStandsAndBlankElsewhere) {
    setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(10))});
    const PreparedPage& page = prepare().at(0);
    const QImage image = ReportPainter::renderPage(page, kDpi);
    EXPECT_EQ(image.width(), 1241);   // 210 mm at 150 dpi
    EXPECT_EQ(image.height(), 1754);  // 297 mm
    for (const char* name : {"Memo1", "Memo11", "Memo5", "Memo13"}) {
        const PreparedObject* o = page.objectsNamed(QString::fromLatin1(name)).at(0);
        EXPECT_GT(darkPixels(image, pixelsOf(o->box)), 10) << name;
    }
    EXPECT_GT(darkPixels(image, pixelsOf(page.objectsNamed(QStringLiteral("Line1")).at(0)->box.adjusted(0, -0.3, 0, 0.3))), 100);
    // Under the footer's box and in the margins nothing is painted.
    EXPECT_EQ(darkPixels(image, pixelsOf(QRectF(10, 100, 190, 180))), 0);
    EXPECT_EQ(darkPixels(image, pixelsOf(QRectF(0, 0, 210, 9.5))), 0);
}

// A missing-number text far longer than the 181 x 30 mm box of the footer.
class LongResumo : public MonthReportFixture {
protected:
    void SetUp() override {
        MonthReportFixture::SetUp();
        QString resumo = QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): ");
        for (int n = 2; n <= 3000; ++n) resumo += QString::number(n) + QStringLiteral(", ");
        setVariable("RESUMO", resumo);
        setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(1))});
    }
};

TEST_F(LongResumo, TextLongerThanItsBoxIsCutAtTheBoxEdge) {
    const PreparedPage& page = prepare().at(0);
    const PreparedObject* resumo = page.objectsNamed(QStringLiteral("Memo14")).at(0);
    QImage image = ReportPainter::renderPage(page, kDpi);
    const ReportPainter::TextFit fit = ReportPainter::fitText(*resumo, &image);
    EXPECT_GT(fit.visibleLines, 5);
    EXPECT_GT(fit.lines, fit.visibleLines);

    const QRect box = pixelsOf(resumo->box);
    const QRect lastMillimetreInside(box.left(), box.bottom() - 6, box.width(), 6);
    const QRect belowBox(box.left(), box.bottom() + 2, box.width(), 200);
    EXPECT_GT(darkPixels(image, lastMillimetreInside), 0);
    EXPECT_EQ(darkPixels(image, belowBox), 0);

    // The same object without clipping runs on below its box.
    PreparedPage unclipped = page;
    for (PreparedObject& o : unclipped.objects) o.clipped = false;
    EXPECT_GT(darkPixels(ReportPainter::renderPage(unclipped, kDpi), belowBox), 100);
}

// Texts far longer than their boxes, without blanks or made of line breaks:
// only what the box (or, for a text not cut at its box, the page) can show is
// laid out, and the box shows what the whole text laid out shows there.
TEST_F(ReportPainting, LongTextIsLaidOutOnlyAsFarAsItShows) {
    struct Case {
        const char* name;
        const char* object;
        QString text;
        bool wordWrap;
        bool clipped;
        int wholeLength;  // a beginning still laid out whole that runs past the box
    };
    QString breaks;
    for (int i = 0; i < 50000; ++i) breaks += QStringLiteral("x\n");
    const QString sevens(200000, QLatin1Char('7'));
    const Case cases[] = {
        {"wide box, no blanks", "Memo14", sevens, true, true, 5000},
        {"narrow box, no blanks", "Memo3", QString(20000, QLatin1Char('W')), true, true, 400},
        {"line breaks", "Memo14", breaks, true, true, 100},
        {"line breaks, unwrapped", "Memo14", breaks, false, true, 100},
        {"one long line, unwrapped", "Memo14", sevens, false, true, 1500},
        {"not cut at its box", "Memo14", sevens, true, false, 5000},
    };
    setRows({document(QStringLiteral("1"), QStringLiteral("1"), number(1))});
    const PreparedPage& prepared = prepare().at(0);
    for (const Case& c : cases) {
        PreparedPage page = prepared;
        PreparedObject* object = nullptr;
        for (PreparedObject& o : page.objects)
            if (o.name == QLatin1String(c.object)) object = &o;
        ASSERT_NE(object, nullptr) << c.name;
        object->text = c.text;
        object->wordWrap = c.wordWrap;
        object->clipped = c.clipped;
        QImage image = ReportPainter::renderPage(page, kDpi);
        const ReportPainter::TextFit fit = ReportPainter::fitText(*object, &image, page.size);
        EXPECT_GE(fit.visibleLines, 1) << c.name;
        // The 181 x 30 mm box shows about 2,500 of these characters, the page
        // under it some 20,000.
        EXPECT_LT(fit.characters, c.clipped ? 10000 : 50000) << c.name;
        EXPECT_LE(fit.lines, c.clipped ? 200 : 400) << c.name;

        // A beginning of the text short enough to be laid out whole, painted
        // without clipping (it runs on below the box): inside the box both
        // pages look the same.
        PreparedPage reference = page;
        for (PreparedObject& o : reference.objects) {
            if (o.name != object->name) continue;
            o.text = c.text.left(c.wholeLength);
            o.clipped = false;
        }
        const PreparedObject* short_ = reference.objectsNamed(object->name).at(0);
        ASSERT_EQ(ReportPainter::fitText(*short_, &image, page.size).characters, c.wholeLength) << c.name;
        const QRect box = pixelsOf(object->box);
        EXPECT_EQ(ReportPainter::renderPage(reference, kDpi).copy(box), image.copy(box)) << c.name;
        EXPECT_GT(darkPixels(image, box), 10) << c.name;
    }
}

TEST_F(ReportPainting, PrintsEveryPageOnItsOwnSheet) {
    setNumberedRows(150);
    prepare();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("month.pdf"));
    ReportPreviewDialog preview(&report);
    for (auto [from, to, sheets] : {std::tuple{0, 2, 3}, std::tuple{1, 1, 1}, std::tuple{1, 9, 2}}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        preview.printPages(printer, from, to);
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), sheets) << from << "-" << to;
        EXPECT_TRUE(bytes.contains("/MediaBox [0 0 595"));  // A4 in points
    }
}

}  // namespace
