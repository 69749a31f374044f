// The one server method the client calls: TServerMethods1.SelectCloud. Takes
// the raw request target, runs the SQL text it carries and builds the reply.
#pragma once

#include "QueryLimits.h"
#include "ReadOnlyDatabase.h"

#include <string>
#include <string_view>

namespace server {

struct HttpReply {
    int status = 200;
    std::string body;  // JSON: {"result":[<data-set list>]} or {"error":"<message>"}
};

class SelectCloudService {
public:
    SelectCloudService(ReadOnlyDatabase& database, QueryLimits limits);

    // `method` is the HTTP method, `rawTarget` the request target exactly as
    // received (still percent-encoded). Never throws: every failure becomes a
    // reply with a non-2xx status and an error message.
    HttpReply handle(std::string_view method, std::string_view rawTarget) const;

    static std::string errorBody(std::string_view message);

private:
    std::string selectCloud(std::string_view encodedSql) const;

    ReadOnlyDatabase& database_;
    QueryLimits limits_;
};

}  // namespace server
