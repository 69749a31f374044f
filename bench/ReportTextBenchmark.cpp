// Painting a report page whose text objects hold very long texts without
// blanks (the worst case of line breaking), in the wide box of the
// missing-number text (181 x 30 mm) and the narrow box of the series column
// (11 x 3.6 mm). Prints, per length, the time of one painted page, and beside
// it, for the lengths where it stays affordable, the time of laying the whole
// text out in the same box (what painting cost before it laid out only what
// the box shows).
//   bench_report_text
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ReportPainter.h"

namespace {
PreparedObject TextObject(const QRectF& box, const QString& text) {
    PreparedObject o;
    o.name = QStringLiteral("Memo");
    o.box = box;
    o.text = text;
    o.font = ReportFont{QStringLiteral("Arial"), 7, false};
    return o;
}

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }
}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage device(8, 8, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780);  // 96 dpi, the preview at 100 %
    device.setDotsPerMeterY(3780);
    const struct {
        const char* name;
        QRectF box;
        qsizetype wholeUpTo;  // longest text still laid out whole for comparison
    } boxes[] = {{"wide 181x30 mm", QRectF(14, 60, 181, 30), 200000}, {"narrow 11x3.6 mm", QRectF(60, 40, 11, 3.6), 20000}};
    std::printf("%-18s %10s %14s %16s\n", "box", "characters", "page (ms)", "whole text (ms)");
    for (const auto& b : boxes) {
        for (qsizetype n : {qsizetype(10000), qsizetype(20000), qsizetype(200000), qsizetype(1000000), qsizetype(5000000)}) {
            PreparedPage page;
            page.size = QSizeF(210, 297);
            page.objects.push_back(TextObject(b.box, QString(n, QLatin1Char('7'))));
            QElapsedTimer timer;
            timer.start();
            ReportPainter::renderPage(page, 96);
            const double painted = Milliseconds(timer);
            double whole = -1;
            if (n <= b.wholeUpTo) {
                PreparedObject unbounded = page.objects.front();
                unbounded.clipped = false;  // without a page: laid out whole
                timer.restart();
                ReportPainter::fitText(unbounded, &device);
                whole = Milliseconds(timer);
            }
            if (whole >= 0)
                std::printf("%-18s %10lld %14.1f %16.1f\n", b.name, static_cast<long long>(n), painted, whole);
            else
                std::printf("%-18s %10lld %14.1f %16s\n", b.name, static_cast<long long>(n), painted, "-");
        }
    }
    return 0;
}
