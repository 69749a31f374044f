// Parses one HTTP request for SelectCloud and keeps only what the server uses:
// method, raw request target, version and the Pragma header. A body is read
// and dropped (its size is bounded by body_limit). Keeping no other fields
// means a field of any length within the header limit is just skipped.
#pragma once

#include <boost/beast/http/basic_parser.hpp>

#include <string>

namespace server {

class RequestHeadParser : public boost::beast::http::basic_parser<true> {
public:
    using Verb = boost::beast::http::verb;

    Verb method() const { return method_; }
    const std::string& methodText() const { return methodText_; }
    const std::string& target() const { return target_; }  // as received, still percent-encoded
    int version() const { return version_; }                 // 10 or 11
    const std::string& pragma() const { return pragma_; }    // the first Pragma field, or empty
    bool requestLineRead() const { return requestLineRead_; }
    // Frees the request target (which may be megabytes long).
    void releaseTarget() { std::string().swap(target_); }

private:
    using ErrorCode = boost::beast::error_code;
    using StringView = boost::beast::string_view;

    void on_request_impl(Verb method, StringView methodText, StringView target, int version, ErrorCode&) override;
    void on_response_impl(int, StringView, int, ErrorCode&) override {}
    void on_field_impl(boost::beast::http::field name, StringView, StringView value, ErrorCode&) override;
    void on_header_impl(ErrorCode&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, ErrorCode&) override {}
    std::size_t on_body_impl(StringView body, ErrorCode&) override { return body.size(); }
    void on_chunk_header_impl(std::uint64_t, StringView, ErrorCode&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, StringView body, ErrorCode&) override { return body.size(); }
    void on_finish_impl(ErrorCode&) override {}

    Verb method_ = Verb::unknown;
    std::string methodText_;
    std::string target_;
    int version_ = 11;
    std::string pragma_;
    bool pragmaSeen_ = false;
    bool requestLineRead_ = false;
};

}  // namespace server
