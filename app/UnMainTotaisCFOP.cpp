/*
 * Sums the item values of the NF-e documents loaded in the component per CFOP into a "CFOP=amount"
 * list, then turns that list into display lines. SomarTotaisPorCFOP_ToStrings walks every item of
 * every document, normalises its CFOP and hands its value to _AcumularCFOP, which finds the
 * matching line through indexOfCFOP and splitTotalLine and rewrites it, or appends a new one.
 * FormatarSaidaBonita reads the list back with the same split, and ExecutarTotaisPorCFOP chains
 * both steps through a local scratch list. Both list-building steps run inside insideUpdate, so
 * the update bracket is closed even when a Currency step raises.
 */
#include "UnMainTotaisCFOP.h"

#include "SysUtils.h"
#include "TStringList.h"

namespace {
const QString kSemCFOP = QStringLiteral("SEM_CFOP");

// Splits a totals line at its last "=" into CFOP and amount text; a line
// without "=" has neither.
void splitTotalLine(const QString& line, QString& cfop, QString& amountText) {
    const qsizetype pos = line.lastIndexOf(QLatin1Char('='));
    cfop = pos < 0 ? QString() : line.left(pos);
    // A trailing "=" leaves an empty amount text: "5102=" gives CFOP "5102" and "".
    amountText = pos < 0 ? QString() : line.mid(pos + 1);
}

// Returns the first line whose CFOP equals `cfop` ignoring case, or -1; lines without "=" are
// skipped, so they never match.
int indexOfCFOP(const TStrings& list, const QString& cfop) {
    QString name, amountText;
    for (int i = 0; i < list.Count(); ++i) {
        const QString line = list.Strings(i);
        if (!line.contains(QLatin1Char('='))) continue;
        splitTotalLine(line, name, amountText);
        if (name.compare(cfop, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Runs `body` inside an update bracket of `list`, closing it on every exit.
template <typename Body>
void insideUpdate(TStrings& list, Body body) {
    list.BeginUpdate();
    // The catch closes the bracket and rethrows, so BeginUpdate and EndUpdate stay paired whether
    // `body` returns or raises.
    try {
        body();
    } catch (...) {
        list.EndUpdate();
        throw;
    }
    list.EndUpdate();
}

// E.g. vProd 100.00, vDesc 10.00, vFrete 5.00, vSeg 0 and vOutro 1.00 give 90.00 with the discount
// only, 96.00 with both flags and 106.00 with the charges only.
Currency itemValue(const TProd& prod, bool considerDiscount, bool includeCharges) {
    Currency value = prod.vProd;
    if (considerDiscount) value -= prod.vDesc;
    if (includeCharges) value = value + prod.vFrete + prod.vSeg + prod.vOutro;
    return value;
}
}  // namespace

void SomarTotaisPorCFOP_ToStrings(TACBrNFe* ACBrNFe1, TStrings& Dest, bool ConsideraDesconto,
                                  bool IncluirFreteSeguroOutros) {
    if (ACBrNFe1 == nullptr || ACBrNFe1->NotasFiscais.Count() == 0) {
        Dest.Clear();
        return;
    }
    insideUpdate(Dest, [&] {
        Dest.Clear();
        TNotasFiscais& notas = ACBrNFe1->NotasFiscais;
        for (int n = 0; n < notas.Count(); ++n) {
            TDetCollection& det = notas.Items(n).NFe.Det;
            for (int i = 0; i < det.Count(); ++i) {
                TProd& prod = det.Items(i).Prod;
                // Trimming before the case-insensitive match lets " 5102" and "5102" share one
                // line.
                QString cfop = Trim(prod.CFOP());
                if (cfop.isEmpty()) cfop = kSemCFOP;
                prod.setCFOP(cfop);  // the loaded document keeps the normalised CFOP
                _AcumularCFOP(cfop, itemValue(prod, ConsideraDesconto, IncluirFreteSeguroOutros), Dest);
            }
        }
    });
}

void _AcumularCFOP(const QString& CFOP, Currency Valor, TStrings& Dest) {
    if (CFOP.isEmpty()) return;
    const int index = indexOfCFOP(Dest, CFOP);
    if (index < 0) {
        Dest.Add(CFOP + QLatin1Char('=') + Valor.ToAmountText());
        return;
    }
    QString name, amountText;
    splitTotalLine(Dest.Strings(index), name, amountText);
    // E.g. an existing total of 10 plus 2.5 is written back as 12.5; the name taken from the
    // existing line is reused, not `CFOP`.
    const Currency total = Currency::FromAmountText(amountText) + Valor;
    Dest.setString(index, name + QLatin1Char('=') + total.ToAmountText());
}

void FormatarSaidaBonita(TStrings& Src, TStrings& Dest) {
    insideUpdate(Dest, [&] {
        Dest.Clear();
        QString name, amountText;
        for (int i = 0; i < Src.Count(); ++i) {
            splitTotalLine(Src.Strings(i), name, amountText);
            const Currency total = Currency::FromAmountText(amountText);
            Dest.Add(QStringLiteral("CFOP %1: R$ %2").arg(name, FormatCurr(QStringLiteral("#,##0.00"), total)));
        }
    });
}

void ExecutarTotaisPorCFOP(TACBrNFe* ACBrNFe1, TStrings& Linhas) {
    TStringList SLRes;  // freed on every exit, also when a step raises
    SomarTotaisPorCFOP_ToStrings(ACBrNFe1, SLRes, true, false);
    FormatarSaidaBonita(SLRes, Linhas);
}
