/*
 * Gives the whole test run one QApplication through a global gtest environment, created before the
 * first test and destroyed after the last. Also implements ModalResponder, which polls from its
 * own timer while the object lives. Each poll that finds a visible message box records what the
 * box shows and clicks a button.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, so argc and argv outlive the QApplication that holds on to them.
        static int argc = 1;
        static char name[] = "test_ui";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("QZT_XML"));
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

ModalResponder::ModalResponder(QMessageBox::StandardButton button) : button_(button) {
    // A zero interval fires whenever the event loop is idle, including inside a dialog's own modal
    // loop.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalResponder::~ModalResponder() { timer_.stop(); }

void ModalResponder::Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // With no visible message box, the poll does nothing and the next timeout tries again.
    if (box == nullptr || !box->isVisible()) return;
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.format = box->textFormat();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text().remove(QLatin1Char('&'));
    seen_.push_back(seen);
    // NoButton picks the first button in the box's order; value(0) yields null for a box without
    // buttons, and then nothing is clicked.
    QAbstractButton* target = button_ == QMessageBox::NoButton ? box->buttons().value(0) : box->button(button_);
    if (target != nullptr) target->click();
}
