// Ends itself in the way its argument names while a GUI application with a
// shown window is alive:
//   halt           Halt(7) from a dispatched handler inside the event loop;
//   halt-in-modal  Halt(3) from a handler run inside a message box's loop;
//   terminate      Terminate from a handler; Run returns and main returns.
// Output written before Halt without a flush must still come out, and the
// process's exit handlers must run.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Dialogs.h"
#include "TApplication.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::atexit([] { std::cout << "exit handler ran\n"; });
    const char* mode = argc > 1 ? argv[1] : "";
    QWidget window;
    window.show();

    if (std::strcmp(mode, "halt") == 0) {
        QTimer::singleShot(0, [] {
            Application->Dispatch([] {
                std::cout << "pending output|";
                Application->ProcessMessages();
                Halt(7);
            });
        });
    } else if (std::strcmp(mode, "halt-in-modal") == 0) {
        QTimer::singleShot(0, [] {
            QTimer::singleShot(0, [] {
                Application->Dispatch([] {
                    std::cout << "pending output|";
                    Halt(3);
                });
            });
            ShowMessage("waiting");
        });
    } else if (std::strcmp(mode, "terminate") == 0) {
        QTimer::singleShot(0, [] { Application->Dispatch([] { Application->Terminate(); }); });
    } else {
        return 99;
    }
    const int code = Application->Run();
    std::cout << "run returned " << code << " terminated " << Application->Terminated() << "\n";
    return code == 0 ? 0 : 98;
}
