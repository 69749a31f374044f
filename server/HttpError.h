// A failure that answers the request with a given HTTP status and a message
// for the {"error": ...} body.
#pragma once

#include <stdexcept>
#include <string>

namespace server {

class HttpError : public std::runtime_error {
public:
    HttpError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace server
