// The mandatory-update window: shows the current and the available version;
// both of its buttons end the program.
#pragma once

#include <QDialog>

#include "ui_UnAtualizarSistema.h"

class TFmAtualizarSistema : public QDialog, public Ui::TFmAtualizarSistema {
    Q_OBJECT

public:
    explicit TFmAtualizarSistema(QWidget* parent = nullptr);

    // Shows the window modally; returns when it closes.
    int ShowModal();

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);

protected:
    // The window has no close box; Escape does not close it either.
    void keyPressEvent(QKeyEvent* event) override;
    // A close request from the window system ends the program.
    void closeEvent(QCloseEvent* event) override;
};

extern TFmAtualizarSistema* FmAtualizarSistema;
