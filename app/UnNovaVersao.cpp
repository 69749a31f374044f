/*
 * Sets up a tool window of fixed size 393 by 230 from its generated form, and after each show runs
 * FormShow, which does nothing, through the application's dispatcher.
 */
#include "UnNovaVersao.h"

#include "FormFonts.h"
#include "TApplication.h"

TFmNovaVersao* FmNovaVersao = nullptr;

TFmNovaVersao::TFmNovaVersao(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    UseDefinitionFontSizes(this);
    setWindowFlags(Qt::Tool);
    setFixedSize(393, 230);
}

void TFmNovaVersao::FormShow(QObject*) {}

void TFmNovaVersao::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Application->Dispatch([this] { FormShow(this); });
}
