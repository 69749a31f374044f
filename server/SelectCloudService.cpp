#include "SelectCloudService.h"

#include "DatabaseError.h"
#include "HttpError.h"
#include "PercentDecoding.h"
#include "RestTarget.h"
#include "WireCodec.h"
#include "sql/SqlTranslator.h"

#include <nlohmann/json.hpp>

namespace server {

namespace {

constexpr std::string_view kServerClass = "TServerMethods1";
constexpr std::string_view kSelectCloud = "SelectCloud";
// The longest SQL text accepted (after percent-decoding).
constexpr std::size_t kMaxStatementBytes = std::size_t{1} << 20;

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

std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

SelectCloudService::SelectCloudService(ReadOnlyDatabase& database, QueryLimits limits)
    : database_(database), limits_(limits) {}

std::string SelectCloudService::errorBody(std::string_view message) {
    nlohmann::json body{{"error", message}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpReply SelectCloudService::handle(std::string_view method, std::string_view rawTarget) const {
    try {
        const RestCall call = parseRestTarget(rawTarget);
        checkCall(method, call);
        return {200, selectCloud(call.parameters.front())};
    } catch (const HttpError& error) {
        return {error.status(), errorBody(error.what())};
    } catch (const sql::SqlError& error) {
        return {400, errorBody(error.what())};
    } catch (const QueryTimeout&) {
        return {503, errorBody("the query ran longer than " + std::to_string(limits_.timeLimit.count()) +
                               " ms and was stopped")};
    } catch (const ReplyTooLarge&) {
        return {500, errorBody("the result is larger than the reply limit of " + megabytes(limits_.maxResultBytes) +
                               "; ask for fewer rows or columns")};
    } catch (const std::bad_alloc&) {
        return {500, errorBody("the server ran out of memory for this query")};
    } catch (const std::exception& error) {
        return {500, errorBody(error.what())};
    }
}

std::string SelectCloudService::selectCloud(std::string_view encodedSql) const {
    const std::string statement = decodePathSegment(encodedSql);
    if (statement.size() > kMaxStatementBytes)
        throw HttpError(414, "the SQL text is longer than " + megabytes(kMaxStatementBytes));
    const sql::Translation translation = sql::translateSelect(statement, sql::Schema::cloud());
    std::vector<wire::DataSet> list;
    list.push_back(database_.query(translation.sqlite, translation.columns, limits_));
    list.front().name = "Resultado";
    nlohmann::ordered_json reply;
    reply["result"] = nlohmann::ordered_json::array({wire::dataSetListToJson(list)});
    return reply.dump();
}

}  // namespace server
