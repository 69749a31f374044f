// An index outside a collection of the user interface (list view rows).
#pragma once

#include "SysUtils.h"

class EArgumentOutOfRangeException : public Exception {
public:
    EArgumentOutOfRangeException() : Exception(QStringLiteral("Argument out of range")) {}
};
