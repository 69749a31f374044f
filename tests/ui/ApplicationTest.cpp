/*
 * Checks the Application's dispatcher, the message dialogs, ProcessMessages and the ways a GUI
 * process can end. Each dialog test creates a ModalResponder, which answers every box shown while
 * it lives; Answered() and Last() then show what the box held. Dispatch runs a handler and turns
 * whatever it throws into one critical box, after which control returns to the caller. The
 * process-ending cases run ExitChild as a separate offscreen process and compare its exit code and
 * its standard output.
 */
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <stdexcept>

#include "Dialogs.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "UiTestSupport.h"

namespace {

// Each kind of exception must reach the box as its message text: an RTL Exception, EConvertError,
// a std exception with UTF-8, markup (shown as plain text, not rendered), and a non-exception
// value, which becomes "Unknown exception". The box is always critical, titled QZT_XML, with one
// OK button.
TEST(Dispatcher, ShowsTheMessageOfWhatTheHandlerThrows) {
    struct Case {
        const char* what;
        std::function<void()> thrower;
        QString message;
    };
    const std::vector<Case> cases = {
        {"rtl exception", [] { throw Exception("Arquivo xml incorreto."); }, "Arquivo xml incorreto."},
        {"conversion error", [] { throw EConvertError("'x' is not a valid integer value"); },
         "'x' is not a valid integer value"},
        {"standard exception, UTF-8", [] { throw std::runtime_error("não foi possível"); }, "não foi possível"},
        {"markup is shown as text", [] { throw Exception("<b>tag</b>"); }, "<b>tag</b>"},
        {"anything else", [] { throw 42; }, "Unknown exception"},
    };
    for (const Case& c : cases) {
        // A new responder for each case, so Answered() starts again from zero.
        ModalResponder responder;
        bool after = false;
        Application->Dispatch([&] {
            c.thrower();
            after = true;
        });
        // Stays false, because Dispatch leaves the handler at the throw.
        EXPECT_FALSE(after) << c.what;
        ASSERT_EQ(responder.Answered(), 1) << c.what;
        EXPECT_EQ(responder.Last().text, c.message) << c.what;
        EXPECT_EQ(responder.Last().icon, QMessageBox::Critical) << c.what;
        EXPECT_EQ(responder.Last().format, Qt::PlainText) << c.what;
        EXPECT_EQ(responder.Last().buttons, QStringList{"OK"}) << c.what;
        EXPECT_EQ(responder.Last().title, "QZT_XML") << c.what;
    }
}

TEST(Dispatcher, RunsAHandlerThatDoesNotThrowWithoutAnyBox) {
    ModalResponder responder;
    int runs = 0;
    Application->Dispatch([&] { ++runs; });
    // Events are processed so that a box queued for later would also be counted.
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(responder.Answered(), 0);
}

// The inner Dispatch catches its own exception, so the outer handler goes on to "outer end", and
// only one box appears.
TEST(Dispatcher, HandlerThrowingInsideANestedDispatchStopsOnlyThatHandler) {
    ModalResponder responder;
    std::vector<std::string> steps;
    Application->Dispatch([&] {
        steps.push_back("outer start");
        Application->Dispatch([&] {
            steps.push_back("inner");
            throw Exception("inner failed");
        });
        steps.push_back("outer end");
    });
    EXPECT_EQ(steps, (std::vector<std::string>{"outer start", "inner", "outer end"}));
    ASSERT_EQ(responder.Answered(), 1);
    EXPECT_EQ(responder.Last().text, "inner failed");
}

// Each case presses c.press and checks the returned TModalResult. A lone CR and CR LF both become
// LF, an empty button set shows OK, and a million characters are shown as the first 2000 plus an
// ellipsis (U+2026).
TEST(Dialogs, ShowTheirTextAndButtonsAndReturnTheAnswer) {
    struct Case {
        const char* what;
        std::function<TModalResult()> show;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        QString text;
        QStringList buttons;
        TModalResult result;
    };
    const std::vector<Case> cases = {
        {"plain message", [] { ShowMessage("Informe o email !"); return mrNone; }, QMessageBox::Ok,
         QMessageBox::NoIcon, "Informe o email !", {"OK"}, mrNone},
        {"warning", [] { return MessageDlg("Nenhum arquivo encontrado !", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0); },
         QMessageBox::Ok, QMessageBox::Warning, "Nenhum arquivo encontrado !", {"OK"}, mrOk},
        {"information with a lone CR",
         [] { return MessageDlg("linha um\rlinha dois", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0); },
         QMessageBox::Ok, QMessageBox::Information, "linha um\nlinha dois", {"OK"}, mrOk},
        {"CR LF", [] { return MessageDlg("a\r\nb", TMsgDlgType::mtError, {}, 0); }, QMessageBox::Ok,
         QMessageBox::Critical, "a\nb", {"OK"}, mrOk},
        {"confirmation answered No",
         [] { return MessageDlg("Continuar?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0); },
         QMessageBox::No, QMessageBox::Question, "Continuar?", {}, mrNo},
        {"confirmation answered Yes",
         [] { return MessageDlg("Continuar?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0); },
         QMessageBox::Yes, QMessageBox::Question, "Continuar?", {}, mrYes},
        {"a million characters, shown cut",
         [] { ShowMessage(QString(1000000, QLatin1Char('A'))); return mrNone; }, QMessageBox::Ok,
         QMessageBox::NoIcon, QString(2000, QLatin1Char('A')) + QChar(0x2026), {"OK"}, mrNone},
    };
    for (const Case& c : cases) {
        ModalResponder responder(c.press);
        EXPECT_EQ(c.show(), c.result) << c.what;
        ASSERT_EQ(responder.Answered(), 1) << c.what;
        EXPECT_EQ(responder.Last().text, c.text) << c.what;
        EXPECT_EQ(responder.Last().icon, c.icon) << c.what;
        // Confirmation cases leave buttons empty, so their button captions go unchecked.
        if (!c.buttons.isEmpty()) {
            EXPECT_EQ(responder.Last().buttons, c.buttons) << c.what;
        }
    }
}

// A queued call runs only when events are processed, so ran proves that ProcessMessages handled it
// before returning.
TEST(Application, ProcessMessagesHandlesPendingEvents) {
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    Application->ProcessMessages();
    EXPECT_TRUE(ran);
}

// The child ends itself with a GUI application alive; see ExitChild.cpp.
TEST(Application, EndingTheProcess) {
    struct Case {
        const char* mode;
        int exitCode;
        QByteArray output;
    };
    // What ExitChild prints when Run returns 0 and the forms are freed, followed by the atexit
    // handler's line.
    const QByteArray ended = "run returned 0 terminated 1 forms freed 1\nexit handler ran\n";
    // Halt ends the process with its code, and its unflushed output and exit handler must still
    // appear. Every other mode must let Run return 0, including a refused close and a close while
    // a modal box is up.
    for (const Case& c : {Case{"halt", 7, "pending output|exit handler ran\n"},
                          Case{"halt-in-modal", 3, "pending output|exit handler ran\n"},
                          Case{"terminate", 0, ended},
                          Case{"close-main", 0, "close event\n" + ended},
                          Case{"close-refused", 0,
                               "close event\nafter refused close: visible 1 terminated 0\nclose event\n" + ended},
                          Case{"close-in-modal", 0, "close event\nmodal loop ended\n" + ended}}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the child create windows without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(UI_EXIT_CHILD, {c.mode});
        ASSERT_TRUE(child.waitForFinished(-1)) << c.mode;
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.mode;
        // The child's standard error is appended to explain a wrong exit code.
        EXPECT_EQ(child.exitCode(), c.exitCode) << c.mode << ": " << child.readAllStandardError().toStdString();
        EXPECT_EQ(child.readAllStandardOutput(), c.output) << c.mode;
    }
}

}  // namespace
