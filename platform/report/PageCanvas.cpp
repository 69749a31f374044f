/*
 * Sizes and paints the preview's page area. updateSize turns each page's millimetre size into
 * pixels at the current zoom, stacks the pages with kGap pixels around and between them, records
 * each top in pageTops_ and fixes the widget to the total. pageRect and pageAt read pageTops_, and
 * paintEvent draws each page that meets the damaged rectangle; setPages and setZoom both rerun
 * updateSize.
 */
#include "PageCanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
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
    // Millimetres to pixels: a 210 mm width at 96 dpi and zoom 1 gives 210 / 25.4 * 96 ≈ 793.7,
    // rounded to 794.
    return QSize(static_cast<int>(std::lround(page.size.width() / 25.4 * logicalDpiX() * zoom_)),
                 static_cast<int>(std::lround(page.size.height() / 25.4 * logicalDpiY() * zoom_)));
}

void PageCanvas::updateSize() {
    int width = 0;
    // pageTops_ keeps one entry more than there are pages; with no pages the canvas is 2 * kGap
    // wide and kGap high.
    pageTops_.assign(1, kGap);
    if (pages_) {
        for (const PreparedPage& page : *pages_) {
            const QSize size = pageSizeInPixels(page);
            width = std::max(width, size.width());
            pageTops_.push_back(pageTops_.back() + size.height() + kGap);
        }
    }
    setFixedSize(width + 2 * kGap, pageTops_.back());
    update();
}

QRect PageCanvas::pageRect(int index) const {
    if (!pages_ || index < 0 || index >= static_cast<int>(pages_->size())) return QRect();
    const QSize size = pageSizeInPixels((*pages_)[index]);
    return QRect(QPoint((width() - size.width()) / 2, pageTops_[index]), size);
}

int PageCanvas::pageAt(int y) const {
    if (!pages_ || pages_->empty()) return -1;
    // pageTops_[i + 1] is where the gap under page i ends.
    const auto next = std::upper_bound(pageTops_.begin() + 1, pageTops_.end(), y);
    if (next == pageTops_.end()) return static_cast<int>(pages_->size()) - 1;
    // A height in the gap above the first page finds index 0.
    return static_cast<int>(next - pageTops_.begin()) - 1;
}

void PageCanvas::paintEvent(QPaintEvent* event) {
    if (!pages_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < static_cast<int>(pages_->size()); ++i) {
        const QRect rect = pageRect(i);
        if (!rect.intersects(event->rect())) continue;
        // The shadow, 3 pixels down and right, is drawn first so the white page covers all but its
        // lower and right edges.
        painter.fillRect(rect.translated(3, 3), QColor(0x40, 0x40, 0x40));
        painter.fillRect(rect, Qt::white);
        painter.save();
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        // Scaling after translating makes the page drawing grow with the zoom from the page's
        // top-left corner.
        painter.scale(zoom_, zoom_);
        ReportPainter::paintPage(painter, (*pages_)[i]);
        painter.restore();
    }
}
