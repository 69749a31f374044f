// Entry routine: creates the four windows in order and runs the event loop.
#include <QApplication>

#include "FormFonts.h"
#include "TApplication.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"
#include "UnResumo.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZT_XML"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    Q_INIT_RESOURCE(app_forms);
    UseDefaultFormFont();

    Application->CreateForm(FmMain);
    Application->CreateForm(FmNovaVersao);
    Application->CreateForm(FmAtualizarSistema);
    Application->CreateForm(FmResumo);
    // "Salvar" of the summary window names its file after the reference month.
    FmResumo->ReferenceMonth = [] { return FmMain->DateEdit1->Date(); };
    Application->Run();
    return 0;
}
