// The client's month download end to end: the real windows, the real server on
// loopback with a generated month of documents. Prints the time of the company
// list and of the download (files written, read back and checked, the report
// prepared), documents per second and megabytes of XML per second.
//   bench_client_download [documents-per-month]   (default 2000)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ServerProcess.h"
#include "TDSRestConnection.h"
#include "TDateEdit.h"
#include "TListItemDrawable.h"
#include "TListView.h"
#include "UnAtualizarSistema.h"
#include "UnMain.h"
#include "UnNovaVersao.h"
#include "UnResumo.h"

static void InitFormResources() { Q_INIT_RESOURCE(app_forms); }

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitFormResources();
    const int perMonth = argc > 1 ? std::atoi(argv[1]) : 2000;

    server::demo::DemoOptions options;
    options.companies = 2;
    options.docsPerMonth = perMonth;
    options.months = 1;
    testsupport::ServerProcess server(options);

    FmMain = new TFmMain();
    FmNovaVersao = new TFmNovaVersao();
    FmAtualizarSistema = new TFmAtualizarSistema();
    FmResumo = new TFmResumo();
    FmMain->DSRestConnection1->setPort(server.port());
    FmMain->DateEdit1->setDate(PreviousMonthOf(QDate::currentDate()));

    QTemporaryDir folder;
    // Answers the folder dialog with a new folder and closes the report preview.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            dialog->setDirectory(folder.path());  // the proposed name (the CNPJ) inside it
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            std::printf("message: %s\n", box->text().toLocal8Bit().constData());
            box->buttons().value(0)->click();
        } else if (modal != nullptr) {
            modal->close();
        }
    });
    answer.start(5);

    FmMain->Edit_Email->setText(QString::fromLatin1(server::demo::kDemoUserEmail));
    FmMain->Edit_EmailExit(FmMain->Edit_Email);
    QElapsedTimer clock;
    clock.start();
    FmMain->Button1Click(FmMain->Button1);
    std::printf("company list: %d companies in %.1f ms\n", FmMain->ListView_empresa->Items().Count(),
                clock.nsecsElapsed() / 1e6);

    int best = -1, most = 0;
    for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i) {
        const int n = FmMain->ListView_empresa->Items()[i].Data(QStringLiteral("Text6")).split(' ').value(0).toInt();
        if (n > most) most = n, best = i;
    }
    if (best < 0) {
        std::printf("no company with documents\n");
        return 1;
    }
    TListItemDrawable button;
    button.Name = QStringLiteral("TextButton5");
    FmMain->ListView_empresa->setItemIndex(best);
    clock.restart();
    FmMain->ListView_EmpresaItemClickEx(FmMain->ListView_empresa, best, QPointF(), &button);
    const double seconds = clock.nsecsElapsed() / 1e9;

    qint64 bytes = 0;
    const QFileInfoList files = QDir(FmMain->SaveDialog1->selectedFiles().value(0)).entryInfoList(QDir::Files);
    for (const QFileInfo& f : files) bytes += f.size();
    std::printf("download: %lld files, %.2f MB in %.2f s: %.0f documents/s, %.2f MB/s\n",
                static_cast<long long>(files.size()), bytes / 1e6, seconds, files.size() / seconds,
                bytes / 1e6 / seconds);
    delete FmResumo;
    delete FmAtualizarSistema;
    delete FmNovaVersao;
    delete FmMain;
    return 0;
}
