// Misuse of a data-set list: reading a nil list or a position it does not hold.
#pragma once

#include "SysUtils.h"

class EFDDataListError : public Exception {
public:
    using Exception::Exception;
};
