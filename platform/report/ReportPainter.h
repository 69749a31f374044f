// Paints prepared pages at their true size: millimetres become device units by
// the device's own resolution, so the same page goes to the screen, a printer or
// an image. Text is cut at the edge of its box when the object clips.
#pragma once

#include <QImage>
#include <QPainter>
#include <QString>

#include "PreparedPage.h"

class ReportPainter {
public:
    // How a text object's text lies in its box on a given device.
    struct TextFit {
        int lines = 0;         // lines the text wraps into
        int visibleLines = 0;  // of those, the lines that lie wholly inside the box
    };

    // Paints the page with its top-left corner at the painter's origin. The
    // painter's device resolution sets the scale; the page is not cleared.
    static void paintPage(QPainter& painter, const PreparedPage& page);
    // The page on a white image of the given resolution.
    static QImage renderPage(const PreparedPage& page, double dotsPerInch);
    // The size in pixels of the image renderPage gives.
    static QSize renderedSize(const PreparedPage& page, double dotsPerInch);
    static TextFit fitText(const PreparedObject& object, QPaintDevice* device);

    // Inset of text within its box: two and one units of 1/96 inch.
    static constexpr double kTextInsetXMm = 2 * 25.4 / 96;
    static constexpr double kTextInsetYMm = 1 * 25.4 / 96;
    static constexpr double kLineWidthMm = 25.4 / 96;
};
