// A successful reply whose body is not JSON the client can read.
#pragma once

#include "SysUtils.h"

class EJSONParseException : public Exception {
public:
    using Exception::Exception;
};
