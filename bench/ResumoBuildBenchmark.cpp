// The summary window's build (its show handler) over generated CF-e tables:
// for each case, the time to fill the two tables row by row as the reader
// does, and the time of the build itself, with documents per second.
//   bench_resumo_build [shown] [documents items-per-document]...
//   (default: 2500 3, 10000 3, 20000 3, 10000 20)
// Each case is built by the show handler called directly (the window hidden,
// as the tests run it); with "shown" also by showing the window, as the
// program does, with the summary text, the busy panel and its progress
// repainted on screen at every pumping point.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "TApplication.h"
#include "UnResumo.h"

namespace {

const char* const kCfops[] = {"5102", "5405", "5101", "5949"};

// Fills the tables as a download reads back sales numbered from 1 with a gap
// now and then: each document with its items, appended and posted one by one.
void FillTables(TFmResumo& form, int documents, int items) {
    form.memTable_Docto->EmptyDataSet();
    form.memTable_CFOP->EmptyDataSet();
    int numero = 0;
    for (int d = 0; d < documents; ++d) {
        numero += d % 97 == 96 ? 3 : 1;
        const QString text = QStringLiteral("%1").arg(numero, 6, 10, QLatin1Char('0'));
        for (int i = 0; i < items; ++i) {
            form.memTable_CFOP->Append();
            form.memTable_CFOPValTot->setAsFloat(1.25 * (i + 1));
            form.memTable_CFOPNumero->setAsString(text);
            form.memTable_CFOPCFOP->setAsString(QLatin1String(kCfops[(d + i) % 4]));
            form.memTable_CFOP->Post();
        }
        form.memTable_Docto->Append();
        form.memTable_DoctoCZ_NUMDOC->setAsString(text);
        form.memTable_DoctoCZ_VALORCFE->setAsFloat(1.25 * items * (items + 1) / 2);
        form.memTable_DoctoCZ_DATA->setAsString(QStringLiteral("19/03/2021"));
        form.memTable_Docto->Post();
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::pair<int, int>> cases;
    const bool shownToo = argc > 1 && std::strcmp(argv[1], "shown") == 0;
    for (int i = shownToo ? 2 : 1; i + 1 < argc; i += 2) cases.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    if (cases.empty()) cases = {{2500, 3}, {10000, 3}, {20000, 3}, {10000, 20}};

    TFmResumo form;
    // Presses OK on "Processo concluido !".
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->buttons().value(0)->click();
    });
    answer.start(1);

    for (const auto& [documents, items] : cases) {
        QElapsedTimer clock;
        clock.start();
        FillTables(form, documents, items);
        const double fill = clock.nsecsElapsed() / 1e9;
        form.Memo2->Lines().Clear();
        clock.restart();
        Application->Dispatch([&] { form.FormShow(&form); });
        const double build = clock.nsecsElapsed() / 1e9;
        std::printf("summary of %d documents x %d items: tables filled in %.3f s, built in %.3f s "
                    "(%.0f documents/s, %d lines)\n",
                    documents, items, fill, build, documents / build, form.Memo2->Lines().Count());
        if (!shownToo) continue;
        form.Memo2->Lines().Clear();
        clock.restart();
        form.show();  // the show event builds the summary
        const double shown = clock.nsecsElapsed() / 1e9;
        form.hide();
        std::printf("  the same built by showing the window: %.3f s (%.0f documents/s)\n", shown, documents / shown);
    }
    return 0;
}
