// The two roads that end the program, run in a child process.
#include <QProcess>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {
struct Ending {
    int exitCode = -1;
    QString output;
};

Ending RunChild(const char* action, int port = ClosedPort()) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(APP_CHILD), {QString::number(port), QString::fromLatin1(action)});
    EXPECT_TRUE(child.waitForFinished(60000));
    Ending e;
    e.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    e.output = QString::fromLocal8Bit(child.readAllStandardOutput());
    return e;
}
}  // namespace

TEST(Shutdown, SairEndsTheProcessWithCodeZeroWithoutTheCloseEvent) {
    const Ending e = RunChild("sair");
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_TRUE(e.output.contains(QStringLiteral("main window: FmMain"))) << e.output.toStdString();
    EXPECT_FALSE(e.output.contains(QStringLiteral("close event"))) << e.output.toStdString();
    EXPECT_FALSE(e.output.contains(QStringLiteral("loop ended"))) << "the process ends at once";
}

TEST(Shutdown, ClosingTheMainWindowRunsTheCloseEventAndEndsTheLoop) {
    const Ending e = RunChild("close");
    EXPECT_EQ(e.exitCode, 0);
    EXPECT_TRUE(e.output.contains(QStringLiteral("close event"))) << e.output.toStdString();
    EXPECT_TRUE(e.output.contains(QStringLiteral("loop ended"))) << e.output.toStdString();
}

// With a newer build announced, a close request from the window system, on
// the update window (a window manager that draws a close box all the same, or
// Alt+F4) or on the main window under it, ends the program as "Sair" does:
// nobody goes on without updating.
TEST(Shutdown, CloseRequestWhileTheUpdateWindowIsUpEndsTheProgram) {
    TestDatabase db(TestOptions());
    db.Exec("UPDATE QZT_SADp SET AP_CONTEUDO_INT=6 WHERE AP_PARAMETRO='P_VERATU'");
    testsupport::ServerProcess server(testsupport::ServerProcess::ExistingDatabase{db.path()});
    for (const char* action : {"close-update", "close-main-over-update"}) {
        const Ending e = RunChild(action, server.port());
        EXPECT_TRUE(e.output.contains(QStringLiteral("update window shown"))) << action << e.output.toStdString();
        EXPECT_FALSE(e.output.contains(QStringLiteral("still running"))) << action;
        EXPECT_EQ(e.exitCode, 0) << action;
        EXPECT_TRUE(e.output.contains(QStringLiteral("close event"))) << action << ": the main window closes";
        EXPECT_TRUE(e.output.contains(QStringLiteral("loop ended"))) << action << e.output.toStdString();
    }
}
