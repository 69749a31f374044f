// Keeps user input away from one window while another stands over it, as a
// modal window does, but without the window system's blocking of the window
// under it: that blocking also drops the close requests the window receives,
// and a close request on that window must still go through.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class InputShield : public QObject {
public:
    // While the shield lives, mouse, key, wheel, touch and drop input for
    // `shielded` and its controls is dropped; a press on it brings `front`
    // forward instead. Close requests and painting pass.
    InputShield(QWidget* shielded, QWidget* front);
    ~InputShield() override;
    InputShield(const InputShield&) = delete;
    InputShield& operator=(const InputShield&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> shielded_;
    QPointer<QWidget> front_;
};
