#include "UnAtualizarSistema.h"

#include <QDesktopServices>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QUrl>

#include "Dialogs.h"
#include "DropShadow.h"
#include "FormFonts.h"
#include "InputShield.h"
#include "TApplication.h"
#include "UnMain.h"

TFmAtualizarSistema* FmAtualizarSistema = nullptr;

TFmAtualizarSistema::TFmAtualizarSistema(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    UseDefinitionFontSizes(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);  // tool-window frame, no close box
    setFixedSize(401, 179);
    AddDropShadow(Label4);
    AddDropShadow(Button1);
    connect(Button1, &QPushButton::clicked, this, [this] { Application->Dispatch([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Application->Dispatch([this] { Button2Click(Button2); }); });
}

int TFmAtualizarSistema::ShowModal() {
    // Centred over the main window.
    if (FmMain != nullptr) move(FmMain->geometry().center() - rect().center());
    // Modal over no other window in the window system's sense: a window it
    // blocks drops the close requests it gets, and a close request on the main
    // window must end the program. The shield keeps the input away instead.
    setWindowModality(Qt::WindowModal);
    InputShield shield(FmMain, this);
    return exec();
}

void TFmAtualizarSistema::closeEvent(QCloseEvent* event) {
    // A window manager may draw a close box all the same, and Alt+F4 asks for
    // a close: either one ends the program as "Sair" does.
    event->ignore();
    if (isVisible()) Application->Dispatch([this] { Button2Click(this); });
}

void TFmAtualizarSistema::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFmAtualizarSistema::Button1Click(QObject*) {
    MessageDlg(QStringLiteral("O sistema será fechado e o download será iniciado.") + QChar(13) +
                   QStringLiteral("Quando terminar o download, descompacte o arquivo baixado e execute o QZT_XMLSAT.exe"),
               TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
    QDesktopServices::openUrl(QUrl::fromUserInput(Label_Link->text()));
    FmMain->close();
}

void TFmAtualizarSistema::Button2Click(QObject*) { FmMain->close(); }
