#include "ReportPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {
struct DeviceScale {
    double x;  // device units per millimetre
    double y;
    explicit DeviceScale(const QPaintDevice* device)
        : x(device->logicalDpiX() / 25.4), y(device->logicalDpiY() / 25.4) {}
    QRectF rect(const QRectF& mm) const {
        return QRectF(mm.left() * x, mm.top() * y, mm.width() * x, mm.height() * y);
    }
};

QFont fontOf(const ReportFont& font) {
    QFont result(font.family);
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    return result;
}

Qt::Alignment alignmentOf(HorizontalAlignment alignment) {
    switch (alignment) {
    case HorizontalAlignment::Center: return Qt::AlignHCenter;
    case HorizontalAlignment::Right: return Qt::AlignRight;
    case HorizontalAlignment::Left: break;
    }
    return Qt::AlignLeft;
}

// The box less the text inset, in device units.
QRectF textArea(const PreparedObject& object, const DeviceScale& scale) {
    const QRectF box = scale.rect(object.box);
    const double dx = ReportPainter::kTextInsetXMm * scale.x;
    const double dy = ReportPainter::kTextInsetYMm * scale.y;
    return box.adjusted(dx, dy, -dx, -dy);
}

QTextOption optionOf(const PreparedObject& object) {
    QTextOption option(alignmentOf(object.alignment));
    option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Lays `text` out in lines of the given width, one under the other from 0.
void layOutWhole(QTextLayout& layout, const QString& text, const QTextOption& option, double width) {
    layout.clearLayout();
    layout.setText(text);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

// How much text a box can show, as a number of characters: enough lines of
// the narrowest characters to fill the box and run past its lower edge. Only
// a text whose characters are mostly of no width (joiners, marks) can show
// more than this, and such a text is cut here.
struct TextBudget {
    qsizetype perLine;  // characters a line can show
    int lines;          // lines that reach into the box, and two more
};

// Where the text of an object can be seen, in device units: as wide as its
// box and down to the box's lower edge from the top of its text area, or, for
// a text that is not cut at its box, as wide as the page and down to its foot.
// Infinite when nothing bounds it: the text is then laid out whole.
struct ShownSize {
    double width;
    double height;
};

TextBudget budgetOf(const QFontMetricsF& metrics, const ShownSize& shown) {
    const double narrowest = std::max(0.25, metrics.horizontalAdvance(QLatin1Char('l')) / 4);
    TextBudget budget;
    budget.perLine = static_cast<qsizetype>(std::ceil(std::max(0.0, shown.width) / narrowest)) + 16;
    budget.lines = static_cast<int>(std::ceil(std::max(0.0, shown.height) / std::max(1.0, metrics.height()))) + 2;
    return budget;
}

// Unwrapped text: the lines that can reach into the box, each cut to what the
// box can show, keeping the part its alignment brings into view.
QString cutUnwrapped(const QString& text, const TextBudget& budget, HorizontalAlignment alignment) {
    QString result;
    qsizetype start = 0;
    for (int line = 0; line < budget.lines && start <= text.size(); ++line) {
        qsizetype end = text.indexOf(QChar::LineSeparator, start);
        if (end < 0) end = text.size();
        QStringView part = QStringView(text).mid(start, end - start);
        if (part.size() > budget.perLine) {
            const qsizetype cut = part.size() - budget.perLine;
            part = alignment == HorizontalAlignment::Right    ? part.mid(cut)
                   : alignment == HorizontalAlignment::Center ? part.mid(cut / 2, budget.perLine)
                                                              : part.left(budget.perLine);
        }
        if (line > 0) result += QChar::LineSeparator;
        result += part;
        start = end + 1;
    }
    return result;
}

// Lays the text out in lines of the area's width, from the top of the area.
// A text is laid out only as far as it can be seen (its box, or the page for
// a text not cut at its box): the time a text takes then depends on its box,
// not on its length (wrapping a long text without blanks takes time growing
// with the square of its length).
// Wrapped text grows its laid-out beginning until two lines more than reach
// into the box are laid out: every line but the last two then breaks where it
// breaks in the whole text, so what shows in the box is the same.
void layOut(QTextLayout& layout, const PreparedObject& object, const QRectF& area, const ShownSize& shown,
            QPaintDevice* device) {
    QString text = object.text;
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const QTextOption option = optionOf(object);
    if (!std::isfinite(shown.width) || !std::isfinite(shown.height))
        return layOutWhole(layout, text, option, area.width());
    const TextBudget budget = budgetOf(QFontMetricsF(layout.font(), device), shown);
    if (!object.wordWrap)
        return layOutWhole(layout, cutUnwrapped(text, budget, object.alignment), option, area.width());
    const qsizetype most = budget.perLine * budget.lines;
    // From one line of characters of average width, doubled until enough:
    // at most twice what the box needs is laid out.
    const double average = std::max(1.0, QFontMetricsF(layout.font(), device).averageCharWidth());
    qsizetype length = std::min<qsizetype>(most, static_cast<qsizetype>(area.width() / average) + 16);
    for (;;) {
        const bool whole = length >= text.size();
        layOutWhole(layout, whole ? text : text.left(length), option, area.width());
        if (whole || length >= most) return;
        int reaching = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            if (layout.lineAt(i).y() < shown.height) ++reaching;
        if (layout.lineCount() >= reaching + 2) return;
        length = std::min(most, length * 2);
    }
}

// Where the object's text can be seen on a page of the given size (device
// units); `page` empty: anywhere.
ShownSize shownSizeOf(const PreparedObject& object, const QRectF& area, const DeviceScale& scale,
                      const QSizeF& page) {
    if (object.clipped) {
        const QRectF box = scale.rect(object.box);
        return {box.width(), box.bottom() - area.top()};
    }
    if (page.isEmpty()) return {INFINITY, INFINITY};
    return {page.width(), page.height() - area.top()};
}

void paintText(QPainter& painter, const PreparedObject& object, const DeviceScale& scale, const QSizeF& page) {
    const QRectF area = textArea(object, scale);
    QTextLayout layout(QString(), fontOf(object.font), painter.device());
    layOut(layout, object, area, shownSizeOf(object, area, scale, page), painter.device());
    painter.save();
    if (object.clipped) painter.setClipRect(scale.rect(object.box), Qt::IntersectClip);
    painter.setPen(Qt::black);
    layout.draw(&painter, area.topLeft());
    painter.restore();
}

void paintLine(QPainter& painter, const PreparedObject& object, const DeviceScale& scale) {
    const QRectF box = scale.rect(object.box);
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, ReportPainter::kLineWidthMm * scale.y));
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QPointF(box.left(), box.top()), QPointF(box.right(), box.top()));
    painter.restore();
}
}  // namespace

void ReportPainter::paintPage(QPainter& painter, const PreparedPage& page) {
    const DeviceScale scale(painter.device());
    const QSizeF size(page.size.width() * scale.x, page.size.height() * scale.y);
    for (const PreparedObject& object : page.objects) {
        if (object.kind == PreparedObject::Kind::Line) paintLine(painter, object, scale);
        else paintText(painter, object, scale, size);
    }
}

QSize ReportPainter::renderedSize(const PreparedPage& page, double dotsPerInch) {
    return QSize(std::max(1, static_cast<int>(std::ceil(page.size.width() * dotsPerInch / 25.4))),
                 std::max(1, static_cast<int>(std::ceil(page.size.height() * dotsPerInch / 25.4))));
}

QImage ReportPainter::renderPage(const PreparedPage& page, double dotsPerInch) {
    QImage image(renderedSize(page, dotsPerInch), QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(painter, page);
    return image;
}

ReportPainter::TextFit ReportPainter::fitText(const PreparedObject& object, QPaintDevice* device,
                                             const QSizeF& pageMm) {
    const DeviceScale scale(device);
    const QRectF area = textArea(object, scale);
    const QRectF box = scale.rect(object.box);
    QTextLayout layout(QString(), fontOf(object.font), device);
    const QSizeF page(pageMm.width() * scale.x, pageMm.height() * scale.y);
    layOut(layout, object, area, shownSizeOf(object, area, scale, page), device);
    TextFit fit;
    fit.lines = layout.lineCount();
    fit.characters = layout.text().size();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (area.top() + line.y() + line.height() <= box.bottom() + 1e-9) ++fit.visibleLines;
    }
    return fit;
}
