// Feeds arbitrary files to the CF-e reader: any input must either be read or
// fail with an exception, never crash, hang or leak. An input that mentions
// "CFeCanc" is written under a cancellation file name, so both roads are taken.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "TFormatSettings.h"
#include "UnResumo.h"

namespace {
QTemporaryDir* scratch = nullptr;
TFmResumo* form = nullptr;

void ReadInput(const QByteArray& bytes) {
    const QString path = scratch->filePath(bytes.contains("CFeCanc") ? QStringLiteral("CFeCanc1.xml")
                                                                     : QStringLiteral("venda.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        file.write(bytes);
    }
    // Each input starts from empty tables, as every download does.
    form->memTable_Docto->EmptyDataSet();
    form->memTable_CFOP->EmptyDataSet();
    try {
        form->LerXml(path);
    } catch (const std::exception&) {
        // A failed read is an expected outcome.
    }
}
}  // namespace

// fontconfig keeps its parsed configuration until the GUI application is
// destroyed, which the fuzzer never does: a one-off allocation, not a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);  // lives for the whole run
    TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    scratch = new QTemporaryDir();
    std::atexit([] { scratch->remove(); });  // the run ends through exit(): leave no folder behind
    form = new TFmResumo();
    // One read of each road first, so that the one-off caches of the text
    // widgets are filled before the leak checks of the runs start.
    ReadInput("<CFe><nCFe>1</nCFe><CFOP>5102</CFOP><vItem>1.00</vItem><cMP>01</cMP><vMP>1.00</vMP></CFe>");
    ReadInput("<CFeCanc chCanc=\"CFe35210311111111000191599000012340001236543217\"><nCFe>2</nCFe></CFeCanc>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
