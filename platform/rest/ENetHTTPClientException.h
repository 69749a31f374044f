// Failure of the HTTP client itself: no connection, a read time-out, a reply
// it refuses to take. The message is the transport's own description.
#pragma once

#include "SysUtils.h"

class ENetHTTPClientException : public Exception {
public:
    using Exception::Exception;
};
