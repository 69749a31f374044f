// NF-e document component: a list of documents read from NF-e and NFC-e
// files, with the settings stored for the main window's instance as its
// defaults.
#pragma once

#include "TConfiguracoesNFe.h"
#include "TNotasFiscais.h"

class TACBrNFe {
public:
    TACBrNFe() = default;
    TACBrNFe(const TACBrNFe&) = delete;
    TACBrNFe& operator=(const TACBrNFe&) = delete;

    TConfiguracoesNFe Configuracoes;
    TNotasFiscais NotasFiscais;
};
