// Feeds arbitrary bytes to the NF-e component as a file and walks what it
// loaded. Errors raised as exceptions are expected; crashes, leaks and
// undefined behaviour are not.
#include <QDir>
#include <QFile>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

#include "TACBrNFe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_nfe_%1.xml").arg(QCoreApplication::applicationPid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    TACBrNFe nfe;
    try {
        nfe.NotasFiscais.LoadFromFile(path, false);
    } catch (const Exception&) {
    }
    // Walk whatever stayed in the list, also a partly read document.
    Currency sum;
    for (int n = 0; n < nfe.NotasFiscais.Count(); ++n) {
        const TDetCollection& det = nfe.NotasFiscais.Items(n).NFe.Det;
        for (int i = 0; i < det.Count(); ++i) {
            const TProd& prod = det.Items(i).Prod;
            (void)prod.CFOP().size();
            try {
                sum += prod.vProd - prod.vDesc;
            } catch (const ECurrencyRangeError&) {
            }
        }
    }
    return 0;
}
