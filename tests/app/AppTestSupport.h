// Support for the window tests: one QApplication under Brazilian regional
// settings, the four windows created as the program creates them and pointed at
// a real server, a script that answers modal windows from inside their loops,
// and direct edits of a generated cloud database.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

// Answers modal windows as they come up, in order. Each step gets the modal
// widget and acts on it (press a button, fill a dialog, close a preview). When
// no step is left, a message box is answered with its first button and any
// other modal window is closed, so a test never hangs; the window is recorded.
class ModalScript {
public:
    using Step = std::function<void(QWidget* modal)>;

    ModalScript();
    ~ModalScript();

    ModalScript& Then(Step step);
    // Presses the only (first) button of the next message box.
    ModalScript& AnswerMessage();
    // Chooses `path` in the next file dialog; an empty path cancels it.
    ModalScript& ChooseFile(const QString& path);
    // Closes the next modal window (a report preview, the update window).
    ModalScript& CloseWindow();

    // Texts of the message boxes seen so far, in order.
    const QStringList& Messages() const { return messages_; }
    // Class names of every modal window seen so far, in order.
    const QStringList& Windows() const { return windows_; }
    int Pending() const { return static_cast<int>(steps_.size()); }

private:
    void Poll();

    QTimer timer_;
    std::vector<Step> steps_;
    QStringList messages_;
    QStringList windows_;
    QWidget* handling_ = nullptr;
};

// A cloud database generated from the demo options, then changed by SQL.
class TestDatabase {
public:
    explicit TestDatabase(const server::demo::DemoOptions& options = {});
    ~TestDatabase();

    const std::string& path() const { return path_; }
    void Exec(const std::string& sql);
    const server::demo::DemoOptions& options() const { return options_; }

private:
    server::demo::DemoOptions options_;
    std::string folder_;
    std::string path_;
};

// The program's four windows, created in the program's order, talking to the
// given port (a closed port when none is given).
class Windows {
public:
    explicit Windows(int port);
    ~Windows();
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// The demo options every window test starts from: fixed reference date and seed.
server::demo::DemoOptions TestOptions();
