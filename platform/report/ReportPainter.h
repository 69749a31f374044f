// Paints prepared pages at their true size: millimetres become device units by
// the device's own resolution, so the same page goes to the screen, a printer or
// an image. Text is cut at the edge of its box when the object clips; only as
// much of a text as its box (or, not cut, the page) can show is laid out.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include "PreparedPage.h"

class ReportPainter {
public:
    // How a text object's text lies in its box on a given device.
    struct TextFit {
        int lines = 0;         // lines laid out: those that reach into the box and at most a few more
                               // (a text that is not cut at its box: all its lines)
        int visibleLines = 0;  // of those, the lines that lie wholly inside the box
        qsizetype characters = 0;  // characters laid out
    };

    // Paints the page with its top-left corner at the painter's origin. The
    // painter's device resolution sets the scale; the page is not cleared.
    static void paintPage(QPainter& painter, const PreparedPage& page);
    // The page on a white image of the given resolution.
    static QImage renderPage(const PreparedPage& page, double dotsPerInch);
    // The size in pixels of the image renderPage gives.
    static QSize renderedSize(const PreparedPage& page, double dotsPerInch);
    // How the object's text lies in its box; laid out as paintPage lays it
    // out on a page of `pageMm` (no page: a text not cut at its box is laid
    // out whole).
    static TextFit fitText(const PreparedObject& object, QPaintDevice* device, const QSizeF& pageMm = QSizeF());

    // Inset of text within its box: two and one units of 1/96 inch.
    static constexpr double kTextInsetXMm = 2 * 25.4 / 96;
    static constexpr double kTextInsetYMm = 1 * 25.4 / 96;
    static constexpr double kLineWidthMm = 25.4 / 96;
};
