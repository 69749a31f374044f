// Errors of the NF-e component; their messages reach the user as they are.
#pragma once

#include "SysUtils.h"

// A document that does not have the NF-e structure, or an unusable value.
class EACBrNFeException : public Exception {
public:
    using Exception::Exception;
};

// A file whose XML cannot be parsed; the message is the XML parser's.
class EACBrXmlException : public EACBrNFeException {
public:
    using EACBrNFeException::EACBrNFeException;
};
