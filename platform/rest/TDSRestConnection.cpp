#include "TDSRestConnection.h"

#include "PercentEncoding.h"
#include "TDSRestCommand.h"

#include <string_view>

namespace {

// The session id of a Pragma value such as "dssession=ABC,dssessionexpires=1200000";
// empty when it names none or the id holds control characters.
std::string sessionIdIn(std::string_view pragma) {
    static constexpr std::string_view kKey = "dssession=";
    const auto start = pragma.find(kKey);
    if (start == std::string_view::npos) return {};
    std::string_view id = pragma.substr(start + kKey.size());
    // When no comma follows, find gives npos and substr keeps the rest, so "dssession=ABC" yields
    // "ABC".
    id = id.substr(0, id.find(','));
    while (!id.empty() && id.front() == ' ') id.remove_prefix(1);
    while (!id.empty() && id.back() == ' ') id.remove_suffix(1);
    // A control character or DEL anywhere in the trimmed id rejects the whole id rather than
    // cutting it short.
    for (const char c : id)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    return std::string(id);
}

}  // namespace

TDSRestConnection::TDSRestConnection() = default;
TDSRestConnection::~TDSRestConnection() = default;

std::unique_ptr<TDSRestCommand> TDSRestConnection::CreateCommand() { return std::make_unique<TDSRestCommand>(this); }

std::string TDSRestConnection::restBaseUrl() const {
    std::string url = protocol_.toStdString() + "://" + rest::percentEncodeHost(host_.toStdString());
    if (port_ > 0) url += ":" + std::to_string(port_);
    return url + "/" + context_.toStdString() + restContext_.toStdString();
}

rest::HttpReply TDSRestConnection::send(const rest::HttpRequest& request, const rest::BodySink& sink, bool bounded) {
    if (!httpClient_) httpClient_ = std::make_unique<rest::HttpClient>();
    rest::HttpLimits limits = limits_;
    // Only the local copy loses its body bound, so the connection's own limit still holds for
    // later requests.
    if (!bounded) limits.maxBodyBytes = 0;
    return httpClient_->send(request, limits, sink);
}

void TDSRestConnection::rememberSession(const rest::HttpReply& reply) {
    for (const auto& [name, value] : reply.headers) {
        // Header names match case-insensitively; the size test skips other headers before any
        // conversion.
        if (name.size() != 6 || QString::fromStdString(name).compare(QLatin1String("Pragma"), Qt::CaseInsensitive) != 0)
            continue;
        if (std::string id = sessionIdIn(value); !id.empty()) {
            sessionId_ = std::move(id);
            return;
        }
    }
}
