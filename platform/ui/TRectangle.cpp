/*
 * Paints a widget either in one solid colour or with a left-to-right linear gradient from fixed
 * stops; each setter schedules a repaint.
 */
#include "TRectangle.h"

#include <QLinearGradient>
#include <QPainter>

TRectangle::TRectangle(QWidget* parent) : QWidget(parent) {}

void TRectangle::setFillColor(const QColor& color) {
    fillColor_ = color;
    update();
}

void TRectangle::setBandGradient(bool on) {
    bandGradient_ = on;
    update();
}

QGradientStops TRectangle::BandGradientStops() {
    const QColor blue(0x50, 0xA2, 0xEF);
    return {{0.0, Qt::white}, {0.758, Qt::white}, {0.981, blue}, {1.0, blue}};
}

void TRectangle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!bandGradient_) {
        painter.fillRect(rect(), fillColor_);
        return;
    }
    // The gradient spans the current width: at 400 px, white ends near x=303 and full blue starts
    // near x=392.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), 0));
    gradient.setStops(BandGradientStops());
    painter.fillRect(rect(), gradient);
}
