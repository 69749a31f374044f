#include "TApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Dialogs.h"
#include "SysUtils.h"

namespace {
TApplication theApplication;
}

TApplication* const Application = &theApplication;

// Watches the main window's close: the window handles the close event
// itself here, so that whether it accepted the close is known; an accepted
// close terminates the application.
class TApplication::MainFormWatch : public QObject {
public:
    // Owned by the main window, so it goes with it.
    MainFormWatch(TApplication& application, QWidget* form) : QObject(form), application_(application) {
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || watched != parent()) return false;
        watched->event(event);
        if (event->isAccepted()) application_.Terminate();
        return true;  // handled here; the close goes on as the window decided
    }

private:
    TApplication& application_;
};

void TApplication::AddForm(QWidget* form) {
    forms_.emplace_back(form);
    if (mainForm_ != nullptr) return;
    mainForm_ = form;
    new MainFormWatch(*this, form);
}

int TApplication::Run() {
    int code = 0;
    // The loop ends with the main window (or Terminate), not when the last
    // window Qt counts closes: a message box shown over the main window, which
    // is a tool window that Qt does not count, would otherwise end the program.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
    if (!terminated_ && QCoreApplication::instance() != nullptr) {
        if (mainForm_ != nullptr) mainForm_->show();
        if (!terminated_) code = QCoreApplication::exec();
    }
    DestroyForms();
    return code;
}

void TApplication::DestroyForms() {
    for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) delete form->data();
    forms_.clear();
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    try {
        ShowException(ExceptionMessage(error));
    } catch (...) {
        // Showing failed (for instance no GUI application exists): keep the
        // message on the error output rather than let it escape.
        std::fputs("Exception while showing an exception\n", stderr);
    }
}

void TApplication::ShowException(const QString& message) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::cerr << message.toStdString() << '\n';
        return;
    }
    ShowMessageBox(QMessageBox::Critical, message, {TMsgDlgBtn::mbOK});
}

QString TApplication::ExceptionMessage(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown exception");
}

void Halt(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::exit(exitCode);
}
