// Shared pieces of the widget tests: one QApplication for the whole run, and
// a responder that answers the next modal dialog from inside its loop.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

// What a message box showed when it was answered.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QStringList buttons;  // the button captions, in the box's order
};

// While alive, polls for a modal widget; the first message box found is
// recorded and answered by pressing `button` (the only button when empty).
class ModalResponder {
public:
    explicit ModalResponder(QMessageBox::StandardButton button = QMessageBox::NoButton);
    ~ModalResponder();

    int Answered() const { return static_cast<int>(seen_.size()); }
    const SeenBox& Last() const { return seen_.back(); }

private:
    void Poll();

    QMessageBox::StandardButton button_;
    QTimer timer_;
    std::vector<SeenBox> seen_;
};
