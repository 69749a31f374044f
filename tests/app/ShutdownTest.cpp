// The two roads that end the program, run in a child process.
#include <QProcess>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace {
struct Ending {
    int exitCode = -1;
    QString output;
};

Ending RunChild(const char* action) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(APP_CHILD), {QString::number(ClosedPort()), QString::fromLatin1(action)});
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
