/*
 * Answers one REST method. handle checks the parsed target, and selectCloud percent-decodes its
 * single parameter as SQL and runs it through the backend, with a PayloadStream over the
 * ReplyWriter as the row sink. A failure before the stream has started becomes a whole error reply
 * whose status depends on the exception type. A failure after the start is logged to stderr and
 * aborts the reply. The second handle overload collects the reply in memory through BufferedReply.
 */
#include "SelectCloudService.h"

#include "DatabaseError.h"
#include "HttpError.h"
#include "PayloadStream.h"
#include "PercentDecoding.h"
#include "RestTarget.h"
#include "sql/SqlTranslator.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace server {

namespace {

constexpr std::string_view kServerClass = "TServerMethods1";
constexpr std::string_view kSelectCloud = "SelectCloud";
// The longest SQL text accepted (after percent-decoding).
constexpr std::size_t kMaxStatementBytes = std::size_t{1} << 20;

// The checks run in this order and the first failing one decides the reply, so a POST to
// TServerMethods1.Other gets the "not served" 404, not the GET-only one. A wrong HTTP method gets
// 404, not 405.
void checkCall(std::string_view method, const RestCall& call) {
    if (call.className != kServerClass) throw HttpError(404, "unknown server class " + call.className);
    if (call.methodName != kSelectCloud)
        throw HttpError(404, "the server method " + call.className + "." + call.methodName + " is not served");
    if (method != "GET" && method != "HEAD")
        throw HttpError(404, "the server method " + call.className + "." + call.methodName + " answers GET only");
    if (call.parameters.size() != 1)
        throw HttpError(400, "SelectCloud takes one parameter, the SQL text; the request has " +
                                 std::to_string(call.parameters.size()));
}

// Shifts by 20, so it truncates: kMaxStatementBytes, 1 << 20, gives "1 MiB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// The status and message of a failure before the reply began.
std::pair<int, std::string> failureReply(const QueryLimits& limits) {
    // Must only be called while an exception is being handled: the bare throw rethrows that
    // exception, and outside a handler it would end the program. std::exception is caught last so
    // that the more specific handlers, bad_alloc included, get their turn first.
    try {
        throw;
    } catch (const HttpError& error) {
        return {error.status(), error.what()};
    } catch (const sql::SqlError& error) {
        return {400, error.what()};
    } catch (const QueryTimeout&) {
        return {503, "the query produced no row for " + std::to_string(limits.timeLimit.count()) +
                         " ms and was stopped"};
    } catch (const std::bad_alloc&) {
        return {500, "the server ran out of memory for this query"};
    } catch (const std::exception& error) {
        return {500, error.what()};
    }
}

// Collects a reply in memory.
class BufferedReply : public ReplyWriter {
public:
    explicit BufferedReply(HttpReply& reply) : reply_(reply) {}
    void complete(int status, std::string body) override {
        reply_.status = status;
        reply_.body = std::move(body);
    }
    void begin(int status) override { reply_.status = status; }
    bool write(std::string_view bytes) override {
        reply_.body += bytes;
        return true;
    }
    void end() override {}
    void abort() override { reply_.aborted = true; }

private:
    HttpReply& reply_;
};

}  // namespace

SelectCloudService::SelectCloudService(QueryBackend& backend, QueryLimits limits) : backend_(backend), limits_(limits) {}

std::string SelectCloudService::errorBody(std::string_view message) {
    // Dumped compact, with non-ASCII text kept as UTF-8. Invalid UTF-8 in the message is replaced
    // instead of throwing, which matters because this runs inside handle's catch block.
    nlohmann::json body{{"error", message}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SelectCloudService::handle(std::string_view method, std::string_view rawTarget, ReplyWriter& reply) const {
    try {
        const RestCall call = parseRestTarget(rawTarget);
        checkCall(method, call);
        selectCloud(call.parameters.front(), reply);
    } catch (...) {
        const auto [status, message] = failureReply(limits_);
        reply.complete(status, errorBody(message));
    }
}

HttpReply SelectCloudService::handle(std::string_view method, std::string_view rawTarget) const {
    HttpReply collected;
    BufferedReply reply(collected);
    handle(method, rawTarget, reply);
    return collected;
}

void SelectCloudService::selectCloud(std::string_view encodedSql, ReplyWriter& reply) const {
    const std::string statement = decodePathSegment(encodedSql);
    if (statement.size() > kMaxStatementBytes)
        throw HttpError(414, "the SQL text is longer than " + megabytes(kMaxStatementBytes));
    PayloadStream stream(reply);
    try {
        backend_.run(statement, stream, limits_);
        stream.finish();
    } catch (const ReplyAbandoned&) {
        reply.end();  // nobody reads: the writer knows how the reply ends
    } catch (...) {
        // Before the start nothing has been sent, so rethrowing lets handle send a proper error
        // reply. Afterwards the status is already out, and only the message from failureReply is
        // used, for the log line.
        if (!stream.started()) throw;
        const auto [status, message] = failureReply(limits_);
        std::fprintf(stderr, "qzt-cloud-server: reply cut off after it began: %s\n", message.c_str());
        reply.abort();
    }
}

}  // namespace server
