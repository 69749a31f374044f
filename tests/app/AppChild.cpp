// A small program the window tests run as a child process: it starts the
// windows as the program does, then ends them one way or another, and prints
// what happened on the way ("close event", the main window's name).
//   app_child <port> sair|close|close-update|close-main-over-update
// The last two wait for the update window (the server must announce a newer
// build) and send the close request a window manager sends, to the update
// window or to the main window under it; a program still running five
// seconds later prints "still running" and exits with code 3.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <qpa/qwindowsysteminterface.h>

#include "FormFonts.h"
#include "TApplication.h"
#include "TDSRestConnection.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"
#include "UnResumo.h"

static void InitFormResources() { Q_INIT_RESOURCE(app_forms); }

namespace {
class CloseWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            std::printf("close event\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};
}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) return 2;
    QApplication app(argc, argv);
    InitFormResources();
    UseDefaultFormFont();
    Application->CreateForm(FmMain);
    Application->CreateForm(FmNovaVersao);
    Application->CreateForm(FmAtualizarSistema);
    Application->CreateForm(FmResumo);
    std::printf("main window: %s\n", Application->MainForm() == FmMain ? "FmMain" : "other");
    FmMain->DSRestConnection1->setPort(std::atoi(argv[1]));
    CloseWatch watch;
    FmMain->installEventFilter(&watch);

    // Message boxes (the unreachable server) are answered as they come.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().value(0)->click();
    });
    answer.start(10);
    const bool sair = std::strcmp(argv[2], "sair") == 0;
    const bool closeUpdate = std::strcmp(argv[2], "close-update") == 0;
    if (closeUpdate || std::strcmp(argv[2], "close-main-over-update") == 0) {
        QTimer* request = new QTimer(&app);
        QObject::connect(request, &QTimer::timeout, [request, closeUpdate] {
            if (QApplication::activeModalWidget() != FmAtualizarSistema) return;
            request->stop();
            std::printf("update window shown\n");
            std::fflush(stdout);
            QWidget* target = closeUpdate ? static_cast<QWidget*>(FmAtualizarSistema) : FmMain;
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
                target->windowHandle());
        });
        request->start(20);
        QTimer::singleShot(5000, [] {
            std::printf("still running\n");
            std::fflush(stdout);
            std::_Exit(3);
        });
        const int code = Application->Run();
        std::printf("loop ended\n");
        std::fflush(stdout);
        return code;
    }
    QTimer::singleShot(300, [sair] {
        if (sair)
            FmMain->CornerButton2->click();
        else
            FmMain->close();
    });
    const int code = Application->Run();
    std::printf("loop ended\n");
    std::fflush(stdout);
    return code;
}
