/*
 * Sends HTTP requests synchronously with one libcurl easy handle per client; the constructor sets
 * the options common to every request. For each send a header list and a Transfer are built on the
 * stack, and prepare points the handle's callbacks and per-request options at them.
 * curl_easy_perform then runs the callbacks, which record the status line and headers and either
 * buffer the body or pass it to the sink. They also note the connection and track activity for the
 * idle time-out. Afterwards the header list is freed, and a sink exception or a libcurl failure is
 * raised. The status is then read from the handle.
 */
#include "HttpClient.h"

#include "ENetHTTPClientException.h"

#include <chrono>
#include <curl/curl.h>

namespace rest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUserAgent = "QZT_DLXML";

// Folds ASCII letters only; other bytes must match exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Strips every byte up to 32, spaces and tabs as well as the CR LF that ends each header line.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    return text;
}

void initialiseCurlOnce() {
    // A function-local static is initialised once, even under concurrent first calls. A failed
    // initialisation is remembered and reported on every later call, without a retry.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) throw ENetHTTPClientException(QStringLiteral("The HTTP library could not be initialised"));
}

}  // namespace

// The first header whose name matches regardless of case; the pointer stays valid only while the
// reply's headers are unchanged.
const std::string* HttpReply::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) return &value;
    return nullptr;
}

// State of one request, shared with libcurl's callbacks.
struct HttpClient::Transfer {
    HttpReply reply;
    // An empty sink function, like a null one, means the body is buffered in reply.body.
    const BodySink* sink = nullptr;
    void* handle = nullptr;  // CURL*, for the status when the body starts
    std::exception_ptr sinkError;
    std::size_t bodyBytes = 0;
    std::size_t maxBodyBytes = 0;
    int readTimeoutMs = 0;
    bool connected = false;
    bool bodyTooLarge = false;
    bool readTimedOut = false;
    curl_off_t bytesSeen = 0;
    Clock::time_point lastActivity = Clock::now();

    void touch() { lastActivity = Clock::now(); }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        self->touch();
        // Written as a subtraction so the sum cannot overflow; bodyBytes never exceeds
        // maxBodyBytes, so it cannot underflow either. Example: limit 100, 90 bytes so far, a
        // 20-byte chunk: 20 > 10, so the chunk is refused. A limit of 0 means none.
        if (self->maxBodyBytes != 0 && bytes > self->maxBodyBytes - self->bodyBytes) {
            self->bodyTooLarge = true;
            return 0;  // makes libcurl stop with a write error
        }
        self->bodyBytes += bytes;
        if (!self->sink || !*self->sink) {
            self->reply.body.append(data, bytes);
            return bytes;
        }
        try {
            // The sink sees the status from the first chunk on. onHeader resets the status to 0 at
            // each status line, so it is read again for the final reply.
            if (self->reply.status == 0) {
                long status = 0;
                curl_easy_getinfo(static_cast<CURL*>(self->handle), CURLINFO_RESPONSE_CODE, &status);
                self->reply.status = static_cast<int>(status);
            }
            (*self->sink)(self->reply, std::string_view(data, bytes));
        } catch (...) {
            // No exception may cross libcurl: keep it for send() to raise.
            self->sinkError = std::current_exception();
            return 0;
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        self->touch();
        const std::string_view line = trimmed(std::string_view(data, bytes));
        // "HTTP/1.1 200 OK" gives status text "OK"; "HTTP/1.1 200" gives an empty one. Clearing
        // keeps an interim reply's headers out of the final reply.
        if (line.substr(0, 5) == "HTTP/") {
            // A new status line (after an interim 1xx reply): start over.
            self->reply.headers.clear();
            self->reply.status = 0;
            const auto codeStart = line.find(' ');
            const auto textStart = codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
            self->reply.statusText =
                textStart == std::string_view::npos ? std::string() : std::string(trimmed(line.substr(textStart)));
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            self->reply.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                             std::string(trimmed(line.substr(colon + 1))));
        }
        return bytes;
    }

    // Runs once the connection is made and before the request goes out; from then on the idle
    // time-out applies.
    static int onConnected(void* user, char*, char*, int, int) {
        auto* self = static_cast<Transfer*>(user);
        self->connected = true;
        self->touch();
        return CURL_PREREQFUNC_OK;
    }

    // Called often while bytes flow and about once a second while idle.
    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto* self = static_cast<Transfer*>(user);
        // Before the connection the connect time-out governs; a read time-out of zero or less
        // disables the idle check.
        if (!self->connected || self->readTimeoutMs <= 0) return 0;
        const curl_off_t seen = downloaded + uploaded;
        // Any change in bytes moved counts as activity. Example: with 30000 ms, 30 seconds without
        // new bytes and without a callback touching lastActivity aborts the transfer.
        if (seen != self->bytesSeen) {
            self->bytesSeen = seen;
            self->touch();
            return 0;
        }
        if (Clock::now() - self->lastActivity >= std::chrono::milliseconds(self->readTimeoutMs)) {
            self->readTimedOut = true;
            return 1;  // aborts the transfer
        }
        return 0;
    }
};

HttpClient::HttpClient() {
    initialiseCurlOnce();
    handle_ = curl_easy_init();
    if (!handle_) throw ENetHTTPClientException(QStringLiteral("The HTTP client could not be created"));
    CURL* curl = static_cast<CURL*>(handle_);
    // Keeps libcurl from using signals, which a multithreaded program cannot share.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The buffer is a member, so it lives as long as the handle that writes into it.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // never a proxy from the environment
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed; a 3xx reply is returned as it came.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);  // the path goes out exactly as built
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 0L);  // silence is bounded, not the whole transfer
    // Without this, libcurl never calls onProgress and the idle time-out would never fire.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
}

// The handle is released exactly once, with the client.
HttpClient::~HttpClient() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

void HttpClient::prepare(const HttpRequest& request, const HttpLimits& limits, Transfer& transfer,
                         void* headerList) {
    CURL* curl = static_cast<CURL*>(handle_);
    transfer.maxBodyBytes = limits.maxBodyBytes;
    transfer.readTimeoutMs = limits.readTimeoutMs;
    // Cleared so fail cannot report a message left from an earlier request.
    errorBuffer_[0] = '\0';
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Methods are matched exactly: "post" is refused.
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // With an explicit size the body may hold NUL bytes. libcurl reads it from request.body
        // during perform, and send keeps the request alive that long.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    } else if (request.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        throw ENetHTTPClientException(
            QStringLiteral("Unsupported request method: %1").arg(QString::fromStdString(request.method)));
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    // A negative time-out becomes 0, which leaves libcurl's default connect time-out.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs > 0 ? limits.connectTimeoutMs : 0));
    // Lets libcurl refuse a reply whose announced length is too large; onBody enforces the limit
    // on bodies of unknown length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));  // 0: none
    // Every callback gets this stack-held Transfer, so the pointers are valid only while send
    // runs.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
}

HttpReply HttpClient::send(const HttpRequest& request, const HttpLimits& limits, const BodySink& sink) {
    curl_slist* headerList = nullptr;
    for (const std::string& header : request.headers) {
        // On a failed append the list built so far is freed before raising.
        curl_slist* extended = curl_slist_append(headerList, header.c_str());
        if (!extended) {
            curl_slist_free_all(headerList);
            throw ENetHTTPClientException(QStringLiteral("Out of memory building the request headers"));
        }
        headerList = extended;
    }
    // libcurl would otherwise wait for "100 Continue" before sending larger bodies.
    if (curl_slist* extended = curl_slist_append(headerList, "Expect:")) headerList = extended;

    Transfer transfer;
    transfer.sink = &sink;
    transfer.handle = handle_;
    CURLcode code = CURLE_OK;
    try {
        prepare(request, limits, transfer, headerList);
        code = curl_easy_perform(static_cast<CURL*>(handle_));
    } catch (...) {
        curl_easy_setopt(static_cast<CURL*>(handle_), CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headerList);
        throw;
    }
    curl_easy_setopt(static_cast<CURL*>(handle_), CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headerList);
    // The sink's own exception takes precedence over the write error libcurl reports after the
    // callback returned 0.
    if (transfer.sinkError) std::rethrow_exception(transfer.sinkError);
    if (code != CURLE_OK) fail(code, transfer, limits);

    long status = 0;
    // Read again after perform, which also covers replies with no body, where onBody never ran.
    curl_easy_getinfo(static_cast<CURL*>(handle_), CURLINFO_RESPONSE_CODE, &status);
    transfer.reply.status = static_cast<int>(status);
    return std::move(transfer.reply);
}

void HttpClient::fail(int code, const Transfer& transfer, const HttpLimits& limits) const {
    // The time-out and size checks come first: both end the transfer through a callback, and
    // libcurl's own message would not name the cause.
    if (transfer.readTimedOut)
        throw ENetHTTPClientException(
            QStringLiteral("Read timed out: no data from the server for %1 ms").arg(limits.readTimeoutMs));
    if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw ENetHTTPClientException(
            QStringLiteral("Reply refused: its body is larger than %1 bytes").arg(limits.maxBodyBytes));
    // libcurl's error buffer is usually more specific than the generic text for the code.
    const QString detail = errorBuffer_[0] != '\0' ? QString::fromUtf8(errorBuffer_)
                                                   : QString::fromUtf8(curl_easy_strerror(static_cast<CURLcode>(code)));
    throw ENetHTTPClientException(detail);
}

}  // namespace rest
