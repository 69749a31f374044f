#include "ReportPainter.h"

#include <QFont>
#include <QPaintDevice>
#include <QTextLayout>
#include <QTextOption>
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

// Lays the text out in lines of the area's width, from the top of the area.
void layOut(QTextLayout& layout, const PreparedObject& object, const QRectF& area) {
    QString text = object.text;
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    QTextOption option(alignmentOf(object.alignment));
    option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0.0, area.width()));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

void paintText(QPainter& painter, const PreparedObject& object, const DeviceScale& scale) {
    const QRectF area = textArea(object, scale);
    QTextLayout layout(QString(), fontOf(object.font), painter.device());
    layOut(layout, object, area);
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
    for (const PreparedObject& object : page.objects) {
        if (object.kind == PreparedObject::Kind::Line) paintLine(painter, object, scale);
        else paintText(painter, object, scale);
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

ReportPainter::TextFit ReportPainter::fitText(const PreparedObject& object, QPaintDevice* device) {
    const DeviceScale scale(device);
    const QRectF area = textArea(object, scale);
    const QRectF box = scale.rect(object.box);
    QTextLayout layout(QString(), fontOf(object.font), device);
    layOut(layout, object, area);
    TextFit fit;
    fit.lines = layout.lineCount();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (area.top() + line.y() + line.height() <= box.bottom() + 1e-9) ++fit.visibleLines;
    }
    return fit;
}
