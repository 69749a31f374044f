// The one server method the client calls: TServerMethods1.SelectCloud. Takes
// the raw request target, runs the SQL text it carries and streams the reply:
// rows -> binary data set -> zlib -> Base64 -> JSON, as the database steps them.
#pragma once

#include "QueryBackend.h"
#include "QueryLimits.h"
#include "ReplyWriter.h"

#include <string>
#include <string_view>

namespace server {

// A reply held in memory whole (tests and tools).
struct HttpReply {
    int status = 200;
    std::string body;  // JSON: {"result":[<data-set list>]} or {"error":"<message>"}
    bool aborted = false;  // a streamed reply failed after it began; `body` is cut off
};

class SelectCloudService {
public:
    SelectCloudService(QueryBackend& backend, QueryLimits limits);

    // `method` is the HTTP method, `rawTarget` the request target exactly as
    // received (still percent-encoded). Never throws: a failure before the
    // first row is an error reply (non-2xx status, {"error": ...}); a failure
    // after it aborts the streamed reply.
    void handle(std::string_view method, std::string_view rawTarget, ReplyWriter& reply) const;
    // The same with the reply collected in memory.
    HttpReply handle(std::string_view method, std::string_view rawTarget) const;

    static std::string errorBody(std::string_view message);

private:
    void selectCloud(std::string_view encodedSql, ReplyWriter& reply) const;

    QueryBackend& backend_;
    QueryLimits limits_;
};

}  // namespace server
