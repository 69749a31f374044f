/*
 * Loads NF-e files into the list: the whole file is read, checked for a closing NFe tag, then
 * handed to the XML reader, which appends documents and may throw part-way.
 */
#include "TNotasFiscais.h"

#include <QFile>

#include "ACBrNFeExceptions.h"
#include "NFeXmlReader.h"
#include "TStrings.h"

NotaFiscal& TNotasFiscais::Items(int index) {
    return const_cast<NotaFiscal&>(static_cast<const TNotasFiscais*>(this)->Items(index));
}

const NotaFiscal& TNotasFiscais::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *items_[static_cast<size_t>(index)];
}

NotaFiscal& TNotasFiscais::Add() {
    items_.push_back(std::make_unique<NotaFiscal>());
    return *items_.back();
}

bool TNotasFiscais::LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe) {
    return LoadFromFile(CaminhoArquivo, AGerarNFe, nullptr);
}

bool TNotasFiscais::LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe, const NFeStreamReading* readAlong) {
    (void)AGerarNFe;
    QFile file(CaminhoArquivo);
    // A file that cannot be opened raises before the list is touched.
    if (!file.open(QIODevice::ReadOnly))
        throw EFileStreamError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(CaminhoArquivo, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Without a closing NFe tag the text is never parsed, so even broken XML raises nothing. The
    // result counts documents from earlier loads too, so it can be true when this file added none.
    if (NFeXmlReader::HasClosingNFeTag(bytes)) NFeXmlReader::ReadDocuments(bytes, CaminhoArquivo, *this, readAlong);
    return Count() > 0;
}
