/*
 * Gives the window tests one QApplication, created by a gtest global environment that also
 * registers the form resources and Brazilian Portuguese formats before any test runs. ModalScript
 * polls every 5 ms for the active modal widget, records it, and hands it to the next queued step
 * or to a default answer, so the nested modal loops opened by the code under test are served from
 * inside them. TestDatabase writes a demo database into its own temporary folder and removes the
 * folder when destroyed. Windows fills the four global window pointers and clears them again.
 */
#include "AppTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "DemoDatabaseWriter.h"
#include "TDSRestConnection.h"
#include "TFormatSettings.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"
#include "UnResumo.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitFormResources() { Q_INIT_RESOURCE(app_forms); }

namespace {
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so both are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "test_app";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("QZT_XML"));
        InitFormResources();
        TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registration runs during static initialisation; gtest takes ownership of the environment and
// calls SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

ModalScript::ModalScript() {
    // A short interval lets a dialog be answered soon after its modal loop starts, since the timer
    // also fires inside nested event loops.
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
}

ModalScript::~ModalScript() { timer_.stop(); }

ModalScript& ModalScript::Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

ModalScript& ModalScript::AnswerMessage() {
    return Then([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << w->metaObject()->className();
        box->buttons().value(0)->click();
    });
}

ModalScript& ModalScript::ChooseFile(const QString& path) {
    return Then([path](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog, got " << w->metaObject()->className();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name field, as a user does: a selection made by code
        // may be replaced by the proposed name once the folder has loaded.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
}

ModalScript& ModalScript::CloseWindow() {
    return Then([](QWidget* w) { w->close(); });
}

void ModalScript::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // The same widget is skipped while handling_ names it, so consecutive ticks do not use up two
    // steps on one window.
    if (modal == nullptr || !modal->isVisible() || modal == handling_) return;
    handling_ = modal;
    windows_ << QString::fromLatin1(modal->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) messages_ << box->text();
    if (!steps_.empty()) {
        // The step runs after this poll returns: a step that opens a nested
        // modal loop must not hold the timer, or the next window goes unseen.
        Step step = std::move(steps_.front());
        steps_.erase(steps_.begin());
        // The modal widget is the context object, so the step is dropped if the window is
        // destroyed before the zero timer fires.
        QTimer::singleShot(0, modal, [step, modal] { step(modal); });
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // With no step left: the first button of a message box, reject for any other dialog, close
        // for anything else.
        box->buttons().value(0)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
    // A window that stays up (a step that only looked) may be handled again.
    QTimer::singleShot(20, &timer_, [this, modal] {
        if (handling_ == modal) handling_ = nullptr;
    });
}

server::demo::DemoOptions TestOptions() {
    server::demo::DemoOptions o;
    o.companies = 6;
    o.docsPerMonth = 12;
    o.months = 2;
    o.seed = 7;
    return o;
}

TestDatabase::TestDatabase(const server::demo::DemoOptions& options) : options_(options) {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/qzt-app-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("cannot create a temporary folder");
    folder_ = made;
    path_ = folder_ + "/cloud.sqlite";
    server::demo::writeDemoDatabase(path_, options_);
}

TestDatabase::~TestDatabase() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestDatabase::Exec(const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path_.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open the test database");
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it; error stays null when the statement
    // succeeds.
    std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + message + " in " + sql);
}

int ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; it is read and then released, so nothing listens on
    // it afterwards.
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

Windows::Windows(int port) {
    FmMain = new TFmMain();
    FmNovaVersao = new TFmNovaVersao();
    FmAtualizarSistema = new TFmAtualizarSistema();
    FmResumo = new TFmResumo();
    // Only the main window's connection gets the port.
    FmMain->DSRestConnection1->setPort(port);
}

Windows::~Windows() {
    // Deleted in reverse order of creation, then each global is reset so code running later sees
    // null rather than a freed window.
    delete FmResumo;
    delete FmAtualizarSistema;
    delete FmNovaVersao;
    delete FmMain;
    FmResumo = nullptr;
    FmAtualizarSistema = nullptr;
    FmNovaVersao = nullptr;
    FmMain = nullptr;
}
