/*
 * Cuts off the query string, checks and strips the REST prefix and one trailing slash, then splits
 * the rest at every slash. The first two segments become class and method, the remainder
 * parameters.
 */
#include "RestTarget.h"

#include "HttpError.h"

namespace server {

namespace {

constexpr std::string_view kRestContext = "/datasnap/rest/";

std::vector<std::string> splitSegments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // At the last segment slash is npos, so substr takes the rest; empty segments are kept, so
        // "a//b" gives "a", "" and "b".
        segments.emplace_back(path.substr(start, slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return segments;
}

}  // namespace

RestCall parseRestTarget(std::string_view rawTarget) {
    std::string_view path = rawTarget.substr(0, rawTarget.find('?'));
    if (!path.starts_with(kRestContext)) throw HttpError(404, "no such resource: the server answers under /datasnap/rest/");
    path.remove_prefix(kRestContext.size());
    if (path.ends_with('/')) path.remove_suffix(1);

    std::vector<std::string> segments = splitSegments(path);
    // "/datasnap/rest/C/" becomes "C", a single segment, and is rejected.
    if (segments.size() < 2 || segments[0].empty() || segments[1].empty())
        throw HttpError(404, "no such resource: a REST call names a class and a method");
    RestCall call;
    call.className = std::move(segments[0]);
    call.methodName = std::move(segments[1]);
    call.parameters.assign(std::make_move_iterator(segments.begin() + 2), std::make_move_iterator(segments.end()));
    return call;
}

}  // namespace server
