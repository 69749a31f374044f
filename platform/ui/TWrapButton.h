// A push button whose caption wraps onto several lines when it does not fit
// its width, as the window definitions ask of some buttons.
#pragma once

#include <QPushButton>

class TWrapButton : public QPushButton {
    Q_OBJECT

public:
    explicit TWrapButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
