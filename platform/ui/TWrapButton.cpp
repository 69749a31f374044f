#include "TWrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

TWrapButton::TWrapButton(QWidget* parent) : QPushButton(parent) {}

QSize TWrapButton::sizeHint() const {
    const QRect box = fontMetrics().boundingRect(QRect(0, 0, width() > 0 ? width() - 8 : 80, 1000),
                                                 Qt::AlignCenter | Qt::TextWordWrap, text());
    return {qMax(width(), box.width() + 8), box.height() + 8};
}

void TWrapButton::paintEvent(QPaintEvent*) {
    // The bevel from the style, without its single-line caption; the caption
    // is then drawn word-wrapped and centred in the button's contents.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(contents, Qt::AlignCenter | Qt::TextWordWrap, caption);
}
