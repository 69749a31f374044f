// The application object the windows talk to: pumping the event queue,
// ending the event loop, and the one dispatcher through which every event
// handler is entered. The dispatcher catches whatever a handler throws and
// shows its message in a message box, so no exception crosses Qt's event
// loop; the handler's action simply stops there.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <vector>

class TApplication {
public:
    TApplication() = default;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates a window and stores it in `reference`; the first window created
    // becomes the main window. The windows live until the event loop ends.
    template <class TForm>
    void CreateForm(TForm*& reference) {
        reference = new TForm();
        AddForm(reference);
    }
    void AddForm(QWidget* form);
    QWidget* MainForm() const { return mainForm_; }

    // Shows the main window and runs the event loop until Terminate; then
    // frees the windows (last created first) and returns the loop's exit
    // code. Returns at once with 0 when Terminate came first. A close of the
    // main window that goes through (its close event accepted) terminates.
    int Run();
    // Handles the pending events and returns.
    void ProcessMessages();
    // Asks the event loop (and every nested loop) to end.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Runs `handler`; any exception it throws is shown by HandleException.
    void Dispatch(const std::function<void()>& handler) noexcept;
    // Shows the message of the given exception in a message box.
    void HandleException(std::exception_ptr error) noexcept;
    // Error message box with one OK button, titled with the application name.
    void ShowException(const QString& message);

    // The message text of an exception: the rtl Exception's message, what()
    // of any other standard exception (UTF-8), or a fixed text.
    static QString ExceptionMessage(std::exception_ptr error);

private:
    class MainFormWatch;
    void DestroyForms();

    bool terminated_ = false;
    QPointer<QWidget> mainForm_;
    std::vector<QPointer<QWidget>> forms_;
};

extern TApplication* const Application;

// Ends the process at once with the given exit code after the normal exit
// processing (output flushed, exit handlers and static destructors run).
// Never returns.
[[noreturn]] void Halt(int exitCode);
