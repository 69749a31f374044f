// A small program the window tests run as a child process: it starts the
// windows as the program does, then ends them one way or another, and prints
// what happened on the way ("close event", the main window's name).
//   app_child <port> sair|close
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstring>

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
