// A window created at start-up and never shown.
#pragma once

#include <QWidget>

#include "ui_UnNovaVersao.h"

class TFmNovaVersao : public QWidget, public Ui::TFmNovaVersao {
    Q_OBJECT

public:
    explicit TFmNovaVersao(QWidget* parent = nullptr);

    void FormShow(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
};

extern TFmNovaVersao* FmNovaVersao;
