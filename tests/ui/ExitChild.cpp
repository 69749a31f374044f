// Ends itself in the way its argument names while a GUI application with a
// shown window is alive, and prints what it saw:
//   halt           Halt(7) from a dispatched handler inside the event loop;
//   halt-in-modal  Halt(3) from a handler run inside a message box's loop;
//   terminate      Terminate from a handler; Run returns and main returns;
//   close-main     the main window is closed; Run returns;
//   close-refused  the main window refuses the first close, accepts the next;
//   close-in-modal the main window is closed while a message box is up.
// Output written before Halt without a flush must still come out, and the
// process's exit handlers must run.
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Dialogs.h"
#include "TApplication.h"

namespace {
// A window that refuses as many closes as asked, then accepts.
class Form : public QWidget {
public:
    static int refusals;

protected:
    void closeEvent(QCloseEvent* event) override {
        std::cout << "close event\n";
        if (refusals > 0) {
            --refusals;
            event->ignore();
        }
    }
};
int Form::refusals = 0;

Form* mainForm = nullptr;
Form* otherForm = nullptr;

void Later(std::function<void()> action) {
    QTimer::singleShot(0, [action] { Application->Dispatch(action); });
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::atexit([] { std::cout << "exit handler ran\n"; });
    const std::string mode = argc > 1 ? argv[1] : "";
    Application->CreateForm(mainForm);
    Application->CreateForm(otherForm);
    QPointer<QWidget> watchMain(mainForm), watchOther(otherForm);

    if (mode == "halt") {
        Later([] {
            std::cout << "pending output|";
            Application->ProcessMessages();
            Halt(7);
        });
    } else if (mode == "halt-in-modal") {
        Later([] {
            Later([] {
                std::cout << "pending output|";
                Halt(3);
            });
            ShowMessage("waiting");
        });
    } else if (mode == "terminate") {
        Later([] { Application->Terminate(); });
    } else if (mode == "close-main") {
        Later([] { mainForm->close(); });
    } else if (mode == "close-refused") {
        Form::refusals = 1;
        Later([] {
            mainForm->close();
            std::cout << "after refused close: visible " << mainForm->isVisible() << " terminated "
                      << Application->Terminated() << "\n";
            mainForm->close();
        });
    } else if (mode == "close-in-modal") {
        Later([] {
            Later([] { mainForm->close(); });
            ShowMessage("update window");
            std::cout << "modal loop ended\n";
        });
    } else {
        return 99;
    }
    const int code = Application->Run();
    std::cout << "run returned " << code << " terminated " << Application->Terminated() << " forms freed "
              << (watchMain.isNull() && watchOther.isNull()) << "\n";
    return code == 0 ? 0 : 98;
}
