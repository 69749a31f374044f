// The error the in-memory tables raise; messages start with the table's name.
#pragma once

#include "SysUtils.h"

class EFDException : public Exception {
public:
    using Exception::Exception;
};
