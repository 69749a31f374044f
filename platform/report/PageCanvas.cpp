#include "PageCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "ReportPainter.h"

namespace {
constexpr int kGap = 12;  // pixels around and between pages
}

PageCanvas::PageCanvas(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(background);
}

void PageCanvas::setPages(const PreparedPages* pages) {
    pages_ = pages;
    updateSize();
}

void PageCanvas::setZoom(double zoom) {
    zoom_ = zoom;
    updateSize();
}

QSize PageCanvas::pageSizeInPixels(const PreparedPage& page) const {
    return QSize(static_cast<int>(std::lround(page.size.width() / 25.4 * logicalDpiX() * zoom_)),
                 static_cast<int>(std::lround(page.size.height() / 25.4 * logicalDpiY() * zoom_)));
}

void PageCanvas::updateSize() {
    int width = 0, height = kGap;
    if (pages_) {
        for (const PreparedPage& page : *pages_) {
            const QSize size = pageSizeInPixels(page);
            width = std::max(width, size.width());
            height += size.height() + kGap;
        }
    }
    setFixedSize(width + 2 * kGap, height);
    update();
}

QRect PageCanvas::pageRect(int index) const {
    if (!pages_ || index < 0 || index >= static_cast<int>(pages_->size())) return QRect();
    int top = kGap;
    for (int i = 0; i < index; ++i) top += pageSizeInPixels((*pages_)[i]).height() + kGap;
    const QSize size = pageSizeInPixels((*pages_)[index]);
    return QRect(QPoint((width() - size.width()) / 2, top), size);
}

int PageCanvas::pageAt(int y) const {
    if (!pages_ || pages_->empty()) return -1;
    int top = kGap;
    for (int i = 0; i < static_cast<int>(pages_->size()); ++i) {
        top += pageSizeInPixels((*pages_)[i]).height() + kGap;
        if (y < top) return i;
    }
    return static_cast<int>(pages_->size()) - 1;
}

void PageCanvas::paintEvent(QPaintEvent* event) {
    if (!pages_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < static_cast<int>(pages_->size()); ++i) {
        const QRect rect = pageRect(i);
        if (!rect.intersects(event->rect())) continue;
        painter.fillRect(rect.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(rect, Qt::white);
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        painter.scale(zoom_, zoom_);
        ReportPainter::paintPage(painter, (*pages_)[i]);
        painter.restore();
    }
}
