// Feeds arbitrary bytes to the server's request reading: the HTTP head parser
// (in pieces, as they arrive from a socket), then the REST target and the
// percent-decoding of its SQL segment. Nothing may crash or throw anything
// but the refusals the server answers with a status.
#include "HttpError.h"
#include "PercentDecoding.h"
#include "RequestHeadParser.h"
#include "RestTarget.h"

#include <boost/asio/buffer.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    server::RequestHeadParser parser;
    parser.header_limit(8192);
    parser.body_limit(1024);
    // The first byte decides how the rest is cut into pieces.
    const std::size_t step = size == 0 ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 64;
    std::string pending;
    boost::beast::error_code error;
    for (std::size_t at = 0; at < size && !error && !parser.is_done(); at += step) {
        pending.append(bytes.substr(at, step));
        const std::size_t used = parser.put(boost::asio::buffer(pending), error);
        if (error == boost::beast::http::error::need_more) error = {};
        pending.erase(0, used);
    }
    if (error || !parser.is_header_done()) return 0;
    try {
        const server::RestCall call = server::parseRestTarget(parser.target());
        for (const std::string& parameter : call.parameters) {
            const std::string decoded = server::decodePathSegment(parameter);
            if (!server::isWellFormedUtf8(decoded)) std::abort();
        }
    } catch (const server::HttpError& refusal) {
        if (refusal.status() < 400 || refusal.status() > 499) std::abort();
    }
    return 0;
}
