// Start-up of the main window: the reference month, the busy overlay, the
// update check against the real server, the window's frame and texts.
#include <QApplication>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "AppTestSupport.h"
#include "StubServer.h"
#include "TDateEdit.h"
#include "TDSRestConnection.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"

namespace {

// Shows the main window and lets its show handler run to its end.
void ShowMainWindow() {
    // The twenty rounds of processEvents let work posted by the show handler run before the caller
    // checks the window; anything posted after those rounds would not have run by the time the
    // test looks.
    FmMain->show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

}  // namespace

// Each case goes one calendar month back and clamps the day to the end of a shorter month. 31
// March 2025 gives 28 February, while 31 March 2024 gives 29 February of the leap year. 1 January
// 2025 crosses into 1 December 2024.
TEST(ReferenceMonth, IsOneCalendarMonthBack) {
    struct Case {
        QDate today, month;
    };
    const Case cases[] = {
        {QDate(2025, 3, 31), QDate(2025, 2, 28)}, {QDate(2024, 3, 31), QDate(2024, 2, 29)},
        {QDate(2025, 1, 1), QDate(2024, 12, 1)},  {QDate(2025, 1, 31), QDate(2024, 12, 31)},
        {QDate(2024, 2, 29), QDate(2024, 1, 29)}, {QDate(2025, 12, 15), QDate(2025, 11, 15)},
    };
    // The ISO date in the failure message names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(PreviousMonthOf(c.today), c.month) << c.today.toString(Qt::ISODate).toStdString();
}

// The windows are only constructed here and never shown through ShowMainWindow, so these checks
// read the state the window definitions leave. That is why Panel_Aviso is still visible here,
// while the tests that show the window expect it hidden.
TEST(MainWindow, FrameCaptionsAndInitialState) {
    Windows windows(ClosedPort());
    EXPECT_EQ(FmMain->windowTitle(), QStringLiteral("QZT_DLXML - Download de XMLs SAT de seus Clientes"));
    EXPECT_EQ(FmMain->size(), QSize(656, 576));
    // Equal minimum and maximum sizes make the window fixed-size at 656 by 576.
    EXPECT_EQ(FmMain->minimumSize(), FmMain->maximumSize());
    EXPECT_FALSE(FmMain->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(FmMain->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(FmMain->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(FmMain->Label4->text(), QStringLiteral("DOWNLOAD DE ARQUIVOS XML"));
    EXPECT_EQ(FmMain->Label_Versao->text(), QStringLiteral("VERSÃO:  1.2.3 - 08/10/2025 - 17:17h"));
    // The 5 is the build number UpdateCheck compares against: P_VERATU of 5 (Equal) or 4 (Lower)
    // raises no update window, while 6 does.
    EXPECT_EQ(FmMain->Label_ID->text(), QStringLiteral("5"));
    EXPECT_EQ(FmMain->Button1->text(), QStringLiteral("MOSTRAR EMPRESAS"));
    EXPECT_EQ(FmMain->CornerButton2->text(), QStringLiteral("Sair"));
    EXPECT_EQ(FmMain->GroupBox_Empresas->title(),
              QStringLiteral("Seus Clientes que utilizam o sistema QZT para emissão do  SAT"));
    EXPECT_EQ(FmMain->DSRestConnection1->Host(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(FmMain->memo3->isVisibleTo(FmMain));
    // The log does not wrap: a long trade name from the server is laid out as
    // one line, not wrapped (which takes time growing with its length squared).
    EXPECT_EQ(FmMain->memo3->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(FmMain->Memo_ListaDeCNPJ->isVisibleTo(FmMain));
    EXPECT_TRUE(FmMain->Panel_Aviso->isVisibleTo(FmMain)) << "the definition leaves the overlay visible";
    EXPECT_EQ(FmAtualizarSistema->windowTitle(), QStringLiteral("Aviso de atualização obrigatória"));
    EXPECT_EQ(FmAtualizarSistema->size(), QSize(401, 179));
    EXPECT_FALSE(FmAtualizarSistema->windowFlags() & Qt::WindowCloseButtonHint);
    // Masking with WindowType_Mask compares only the window type, so the type must be Qt::Tool
    // while other hint flags such as the missing close button may still be set.
    EXPECT_EQ(FmAtualizarSistema->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(FmNovaVersao->windowTitle(), QStringLiteral("Form1"));
    EXPECT_FALSE(FmNovaVersao->isVisible());
}

TEST(MainWindow, ShadowedControlsOfBothWindows) {
    Windows windows(ClosedPort());
    const std::pair<const char*, QWidget*> shaded[] = {
        {"main Label4", FmMain->Label4},         {"main Sair", FmMain->CornerButton2},
        {"main memo3", FmMain->memo3},           {"main Panel_Aviso", FmMain->Panel_Aviso},
        {"update Label4", FmAtualizarSistema->Label4}, {"update Button1", FmAtualizarSistema->Button1},
    };
    // qobject_cast gives null for any other kind of effect, so each named control must carry a
    // drop shadow specifically, not just some graphics effect.
    for (const auto& [name, control] : shaded)
        EXPECT_NE(qobject_cast<QGraphicsDropShadowEffect*>(control->graphicsEffect()), nullptr) << name;
    EXPECT_EQ(FmMain->Button1->graphicsEffect(), nullptr) << "only the named controls cast a shadow";
    EXPECT_EQ(FmAtualizarSistema->Button2->graphicsEffect(), nullptr);
}

TEST(MainWindow, IsShownCentredOnTheDesktop) {
    Windows windows(ClosedPort());
    ModalScript script;  // answers the message of the unreachable server
    ShowMainWindow();
    // The frame geometry, decoration included, is compared with the available desktop area.
    // QRect::center rounds, so centring across an odd difference of widths can leave the two
    // centres one pixel apart, hence the tolerance of 1.
    const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint offset = FmMain->frameGeometry().center() - desktop.center();
    EXPECT_LE(std::abs(offset.x()), 1) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 1) << offset.y();
}

TEST(MainWindow, TypedLettersTurnToLowerCase) {
    Windows windows(ClosedPort());
    QTest::keyClicks(FmMain->Edit_Email, QStringLiteral("Ana@Example.COM"));
    EXPECT_EQ(FmMain->Edit_Email->text(), QStringLiteral("ana@example.com"));
}

// The update check against the real server, for the build numbers it may hold.
struct UpdateCase {
    // The name becomes the suffix of the test name through the lambda passed to
    // INSTANTIATE_TEST_SUITE_P.
    const char* name;
    const char* sql;  // change to the demo database before the server starts
    // Tells whether the update window must appear for this database.
    bool window;
};

class UpdateCheck : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(UpdateCheck, ShowsTheWindowOnlyForANewerBuild) {
    TestDatabase db(TestOptions());
    db.Exec(GetParam().sql);
    testsupport::ServerProcess server(testsupport::ServerProcess::ExistingDatabase{db.path()});
    Windows windows(server.port());
    ModalScript script;
    QString link, available, current;
    if (GetParam().window) {
        script.Then([&](QWidget* w) {
            // The Then callback runs while the update window is modal. It reads the labels while
            // they are shown, then rejects the window so ShowMainWindow can return. An ASSERT
            // failing inside the lambda leaves only the lambda, not the test.
            ASSERT_EQ(w, FmAtualizarSistema);
            link = FmAtualizarSistema->Label_Link->text();
            available = FmAtualizarSistema->Label_VersaoDisponivel->text();
            current = FmAtualizarSistema->Label_VersaoATual->text();
            FmAtualizarSistema->reject();
        });
    }
    ShowMainWindow();
    // Windows() lists each modal window the script met. The joined list is printed so that an
    // unexpected window is named on failure.
    EXPECT_EQ(script.Windows().size(), GetParam().window ? 1 : 0) << script.Windows().join(',').toStdString();
    EXPECT_TRUE(script.Messages().isEmpty());
    // Whether or not a window appeared, showing must end with the overlay hidden and the date edit
    // on the reference month.
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisible());
    EXPECT_EQ(FmMain->DateEdit1->Date(), PreviousMonthOf(QDate::currentDate()));
    if (GetParam().window) {
        // Link and available version come from AP_CONTEUDO_STR and AP_DESCR of the Newer case. The
        // current version is the text the main window's Label_Versao holds.
        EXPECT_EQ(link, QStringLiteral("https://downloads.qzt.example/QZT_XML_6.zip"));
        EXPECT_EQ(available, QStringLiteral("VERSÃO:  1.2.4 - 01/12/2026"));
        EXPECT_EQ(current, QStringLiteral("VERSÃO:  1.2.3 - 08/10/2025 - 17:17h"));
    }
}

// Test names come out as BuildNumbers/UpdateCheck.ShowsTheWindowOnlyForANewerBuild/Newer and so
// on. NoRow deletes every parameter row, and that too must raise no window.
INSTANTIATE_TEST_SUITE_P(
    BuildNumbers, UpdateCheck,
    ::testing::Values(
        UpdateCase{"Equal", "UPDATE QZT_SADp SET AP_CONTEUDO_INT=5 WHERE AP_PARAMETRO='P_VERATU'", false},
        UpdateCase{"Lower", "UPDATE QZT_SADp SET AP_CONTEUDO_INT=4 WHERE AP_PARAMETRO='P_VERATU'", false},
        UpdateCase{"NoRow", "DELETE FROM QZT_SADp", false},
        UpdateCase{"Newer",
                   "UPDATE QZT_SADp SET AP_CONTEUDO_INT=6, AP_CONTEUDO_STR='https://downloads.qzt.example/QZT_XML_6.zip',"
                   " AP_DESCR='VERSÃO:  1.2.4 - 01/12/2026' WHERE AP_PARAMETRO='P_VERATU'",
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// With no server the check fails, but the window must still end with the same state as after a
// successful check: one message, overlay hidden, window enabled and date set.
TEST(UpdateCheckFailure, UnreachableServerIsToldOnceAndTheWindowStaysUsable) {
    Windows windows(ClosedPort());
    ModalScript script;
    ShowMainWindow();
    ASSERT_EQ(script.Messages(), QStringList{QStringLiteral("Não consegui acessar o servidor na nuvem !")});
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisible());
    EXPECT_TRUE(FmMain->isEnabled());
    EXPECT_EQ(FmMain->DateEdit1->Date(), PreviousMonthOf(QDate::currentDate()));
}

// The check's request may wait up to the connection's time-out: by the time it
// goes out, the main window has been painted, not left an empty frame.
TEST(UpdateCheckWait, MainWindowIsPaintedBeforeTheRequestGoesOut) {
    // The counters are atomics because the stub's handler runs on the server's thread while paints
    // are counted on the GUI thread. The value -1 marks that no request has arrived.
    std::atomic<int> paints{0};
    std::atomic<int> paintsAtRequest{-1};
    StubServer stub;
    stub.setHandler([&](const httplib::Request&, httplib::Response& response) {
        paintsAtRequest = paints.load();
        // A 500 answer makes the check fail, which raises the same message as an unreachable
        // server (checked below).
        response.status = 500;
    });
    Windows windows(stub.port());
    // Counts Paint events reaching FmMain and returns false, so painting itself goes on
    // undisturbed.
    struct PaintCount : QObject {
        std::atomic<int>& count;
        explicit PaintCount(std::atomic<int>& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter(paints);
    FmMain->installEventFilter(&counter);
    ModalScript script;  // answers the message of the failed check
    ShowMainWindow();
    FmMain->removeEventFilter(&counter);
    // Exactly one request must reach the stub. Because the handler snapshots the paint count when
    // that request arrives, a count above zero proves the window was painted before the request
    // went out.
    ASSERT_EQ(stub.requests().size(), 1u);
    EXPECT_GT(paintsAtRequest.load(), 0);
    EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Não consegui acessar o servidor na nuvem !")});
}

TEST(UpdateWindow, BothButtonsCloseTheMainWindow) {
    // Each button gets its own database, server and windows, since either click leaves the main
    // window closed.
    for (int button = 1; button <= 2; ++button) {
        TestDatabase db(TestOptions());
        // The empty AP_CONTEUDO_STR gives the update window an empty link.
        db.Exec("UPDATE QZT_SADp SET AP_CONTEUDO_INT=6, AP_CONTEUDO_STR='' WHERE AP_PARAMETRO='P_VERATU'");
        testsupport::ServerProcess server(testsupport::ServerProcess::ExistingDatabase{db.path()});
        Windows windows(server.port());
        ModalScript script;
        script.Then([&](QWidget*) {
            (button == 1 ? FmAtualizarSistema->Button1 : FmAtualizarSistema->Button2)->click();
        });
        // Only Button1 raises a message box, so only that pass queues an answer; the test later
        // expects exactly one message for it.
        if (button == 1) script.AnswerMessage();
        ShowMainWindow();
        EXPECT_FALSE(FmMain->isVisible()) << "button " << button;
        EXPECT_FALSE(FmAtualizarSistema->isVisible()) << "button " << button;
        if (button == 1) {
            ASSERT_EQ(script.Messages().size(), 1);
            // The box breaks the line where the text holds its lone carriage return.
            EXPECT_EQ(script.Messages().at(0),
                      QStringLiteral("O sistema será fechado e o download será iniciado.\nQuando terminar o download, "
                                     "descompacte o arquivo baixado e execute o QZT_XMLSAT.exe"));
        }
    }
}

// While the update window is up, clicks and keys meant for the main window do
// nothing there; the update window stays in front.
TEST(UpdateWindow, MainWindowTakesNoInputUnderIt) {
    TestDatabase db(TestOptions());
    db.Exec("UPDATE QZT_SADp SET AP_CONTEUDO_INT=6 WHERE AP_PARAMETRO='P_VERATU'");
    testsupport::ServerProcess server(testsupport::ServerProcess::ExistingDatabase{db.path()});
    Windows windows(server.port());
    ModalScript script;
    // The click handler sets clicked, so clicked staying false shows the click never reached
    // Button1.
    bool clicked = false;
    QObject::connect(FmMain->Button1, &QPushButton::clicked, [&] { clicked = true; });
    // typed starts as "unchanged", so finding it empty afterwards proves the callback ran and the
    // keys left the edit empty.
    QString typed = QStringLiteral("unchanged");
    script.Then([&](QWidget* w) {
        ASSERT_EQ(w, FmAtualizarSistema);
        QTest::mouseClick(FmMain->Button1, Qt::LeftButton);
        FmMain->Edit_Email->setFocus();
        QTest::keyClicks(FmMain->Edit_Email, QStringLiteral("abc"));
        typed = FmMain->Edit_Email->text();
        // The update window must still be the active modal widget after the clicks and keys aimed
        // at the main window.
        EXPECT_EQ(QApplication::activeModalWidget(), FmAtualizarSistema);
        FmAtualizarSistema->reject();
    });
    ShowMainWindow();
    EXPECT_EQ(script.Windows(), QStringList{QStringLiteral("TFmAtualizarSistema")});
    EXPECT_FALSE(clicked);
    EXPECT_EQ(typed, QString());
    EXPECT_TRUE(script.Messages().isEmpty());
    // Afterwards the main window takes input again.
    QTest::keyClicks(FmMain->Edit_Email, QStringLiteral("abc"));
    EXPECT_EQ(FmMain->Edit_Email->text(), QStringLiteral("abc"));
}
