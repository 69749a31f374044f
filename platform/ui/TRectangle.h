// A filled rectangle that can hold other widgets: a solid colour (white by
// default) or the horizontal band gradient of the windows' bands.
#pragma once

#include <QColor>
#include <QGradientStops>
#include <QWidget>

class TRectangle : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor fillColor READ FillColor WRITE setFillColor)
    Q_PROPERTY(bool bandGradient READ BandGradient WRITE setBandGradient)

public:
    explicit TRectangle(QWidget* parent = nullptr);

    QColor FillColor() const { return fillColor_; }
    void setFillColor(const QColor& color);

    // True: fill with BandGradientStops() from the left edge to the right.
    bool BandGradient() const { return bandGradient_; }
    void setBandGradient(bool on);

    // White up to 0.758 of the width, then towards #50A2EF, reached at 0.981.
    static QGradientStops BandGradientStops();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fillColor_ = Qt::white;
    bool bandGradient_ = false;
};
