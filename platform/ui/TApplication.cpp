#include "TApplication.h"

#include <QApplication>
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

int TApplication::Run() {
    if (terminated_ || QCoreApplication::instance() == nullptr) return 0;
    return QCoreApplication::exec();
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
