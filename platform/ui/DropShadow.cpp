#include "DropShadow.h"

#include <QGraphicsDropShadowEffect>
#include <QWidget>
#include <cmath>
#include <numbers>

void AddDropShadow(QWidget* control) {
    auto* shadow = new QGraphicsDropShadowEffect(control);
    shadow->setColor(QColor(0, 0, 0, 153));  // black at 60 %
    // Three pixels away towards the lower right (45 degrees), softly blurred.
    const double distance = 3;
    shadow->setOffset(distance * std::cos(std::numbers::pi / 4), distance * std::sin(std::numbers::pi / 4));
    shadow->setBlurRadius(5);
    control->setGraphicsEffect(shadow);
}
