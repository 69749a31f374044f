// Product group of one NF-e item: its CFOP and the amounts the program uses.
#pragma once

#include <QString>

#include "Currency.h"

class TProd {
public:
    // The CFOP as read (blanks and control characters removed from both
    // ends; empty when the element is missing) or as last written.
    QString CFOP() const { return cfop_; }
    // Stores the text as the CFOP; changes nothing else.
    void setCFOP(const QString& cfop);

    // Amounts; zero when the element is missing or not a number.
    Currency vProd;
    Currency vDesc;
    Currency vFrete;
    Currency vSeg;
    Currency vOutro;

private:
    QString cfop_;
};
