#include "RequestHeadParser.h"

namespace server {

namespace {

// A session id is short; a longer Pragma value is kept only up to this size.
constexpr std::size_t kMaxPragmaBytes = 1024;

}  // namespace

void RequestHeadParser::on_request_impl(Verb method, StringView methodText, StringView target, int version,
                                        ErrorCode&) {
    method_ = method;
    methodText_.assign(methodText.data(), methodText.size());
    target_.assign(target.data(), target.size());
    version_ = version;
    requestLineRead_ = true;
}

void RequestHeadParser::on_field_impl(boost::beast::http::field name, StringView, StringView value, ErrorCode&) {
    if (name != boost::beast::http::field::pragma || pragmaSeen_) return;
    pragmaSeen_ = true;
    pragma_.assign(value.data(), std::min(value.size(), kMaxPragmaBytes));
}

}  // namespace server
