// The parts of a DataSnap REST request target:
//   /datasnap/rest/<class>/<method>/<parameter>/<parameter>/.../
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

struct RestCall {
    std::string className;                // e.g. "TServerMethods1", as sent
    std::string methodName;               // e.g. "SelectCloud", as sent
    std::vector<std::string> parameters;  // still percent-encoded, in order
};

// Splits a raw (undecoded) request target. A query string is ignored, and so is
// one trailing "/". Throws HttpError 404 when the target lies outside
// "/datasnap/rest/" or names no class and method.
RestCall parseRestTarget(std::string_view rawTarget);

}  // namespace server
