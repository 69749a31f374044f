// A reply whose status is not 200, 201 or 202.
#pragma once

#include "SysUtils.h"

class TDSRestProtocolException : public Exception {
public:
    TDSRestProtocolException(int status, const QString& message) : Exception(message), status_(status) {}

    // The reply's HTTP status code.
    int Status() const { return status_; }

private:
    int status_;
};
