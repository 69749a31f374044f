// The application object the windows talk to: pumping the event queue,
// ending the event loop, and the one dispatcher through which every event
// handler is entered. The dispatcher catches whatever a handler throws and
// shows its message in a message box, so no exception crosses Qt's event
// loop; the handler's action simply stops there.
#pragma once

#include <QString>
#include <exception>
#include <functional>

class TApplication {
public:
    // Runs the event loop until Terminate; returns its exit code. Returns at
    // once with 0 when Terminate came first.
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
    bool terminated_ = false;
};

extern TApplication* const Application;

// Ends the process at once with the given exit code after the normal exit
// processing (output flushed, exit handlers and static destructors run).
// Never returns.
[[noreturn]] void Halt(int exitCode);
