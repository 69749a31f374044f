// Totals per CFOP of the NF-e documents loaded into the main window's NF-e
// component: plain routines of the main window's module.
//
// The totals list holds one line per CFOP, "CFOP=total", the total written
// as amount text (Currency::ToAmountText), in the order of first occurrence.
// A line's CFOP is its text before the LAST "=": an amount text never holds
// "=", so a CFOP that itself contains "=" keeps its whole text and its total.
#pragma once

#include <QString>

#include "Currency.h"
#include "TACBrNFe.h"
#include "TStrings.h"

// Rebuilds `Dest` as the totals list of every item of every document held by
// the component (nil or empty: `Dest` is just emptied). Each item's CFOP is
// trimmed and written back into the document ("SEM_CFOP" when empty); its
// value is vProd, less vDesc when `ConsideraDesconto`, plus vFrete, vSeg and
// vOutro when `IncluirFreteSeguroOutros`, all exact. Raises
// ECurrencyRangeError when a value or a total leaves the amount range.
void SomarTotaisPorCFOP_ToStrings(TACBrNFe* ACBrNFe1, TStrings& Dest, bool ConsideraDesconto,
                                  bool IncluirFreteSeguroOutros);

// Adds `Valor` to the line of `CFOP` (matched ignoring letter case, keeping
// the spelling of the first occurrence), appending the line when there is
// none. An empty CFOP is ignored.
void _AcumularCFOP(const QString& CFOP, Currency Valor, TStrings& Dest);

// Replaces the lines of `Dest` with one "CFOP %s: R$ %s" line per line of
// `Src`: its CFOP and its total formatted "#,##0.00" under the regional
// settings (a total that is not a number shows as zero).
void FormatarSaidaBonita(TStrings& Src, TStrings& Dest);

// The whole run of the main window's totals action: sums the component's
// documents (discounts subtracted; freight, insurance and other charges not
// added) into a scratch list and writes the display lines into `Linhas`.
void ExecutarTotaisPorCFOP(TACBrNFe* ACBrNFe1, TStrings& Linhas);
