// The component's document list.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "NotaFiscal.h"

class NFeStreamReading;

class TNotasFiscais {
public:
    // Empties the list; the documents are gone.
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // Index from 0 in load order; raises Exception outside the list.
    NotaFiscal& Items(int index);
    const NotaFiscal& Items(int index) const;
    // Appends an empty document and returns it.
    NotaFiscal& Add();

    // Reads the whole file and appends one document per "NFe" element in it,
    // alone, inside an "nfeProc" envelope or in a lot, in document order.
    // A text without a closing "NFe" tag appends nothing and is no error.
    // Returns true when the list holds any document afterwards.
    // Raises EFileStreamError when the file cannot be read, EACBrXmlException
    // with the parser's message when the XML cannot be parsed (nothing is
    // appended then), and EACBrNFeException for a document without "infNFe"
    // or without its "Id" or "versao" attribute; that document stays in the
    // list as far as it was read, the ones before it stay complete.
    // `AGerarNFe` (regenerating the XML from the model) is not supported and
    // is ignored: the component only reads.
    bool LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe = false);
    // The same, taking `readAlong` (the file's text read along another
    // reader's parse of it) instead of parsing again when the file holds
    // exactly the text it read.
    bool LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe, const NFeStreamReading* readAlong);

private:
    std::vector<std::unique_ptr<NotaFiscal>> items_;
};
