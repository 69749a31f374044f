// The parts of an NF-e document the program reads.
#pragma once

#include <QString>

#include "TDetCollection.h"

class TNFe {
public:
    struct InfNFe {
        QString ID;      // attribute "Id" of "infNFe"
        QString Versao;  // attribute "versao" of "infNFe", as written
    };
    InfNFe infNFe;
    TDetCollection Det;
};
