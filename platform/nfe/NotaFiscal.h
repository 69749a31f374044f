// One loaded NF-e document.
#pragma once

#include "TNFe.h"

class NotaFiscal {
public:
    TNFe NFe;
};
