#include "CloudHttpServer.h"

#include <sys/socket.h>

#include <cstdio>
#include <stdexcept>

namespace server {

namespace {

constexpr const char* kJson = "application/json";
// A SelectCloud request has no body; anything bigger than this is refused unread.
constexpr std::size_t kMaxRequestBody = 64 << 10;

std::string statusText(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "no such resource";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 414: return "request target too long";
    default: return "request failed with HTTP status " + std::to_string(status);
    }
}

}  // namespace

CloudHttpServer::CloudHttpServer(const HttpServerSettings& settings)
    : database_(settings.databasePath, settings.workerThreads),
      service_(database_, settings.limits),
      http_(settings.maxRequestLine) {
    const std::size_t workers = std::max<std::size_t>(settings.workerThreads, 1);
    http_.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http_.set_payload_max_length(kMaxRequestBody);
    // The library's default also sets SO_REUSEPORT, which lets a second server
    // bind a port in use and share its connections; only SO_REUSEADDR here.
    http_.set_socket_options([](socket_t socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http_.set_keep_alive_max_count(settings.maxRequestsPerConnection);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    // Every path, also one whose decoded SQL text holds line breaks, which "." would not match.
    const std::string anyPath = "[\\s\\S]*";
    http_.Get(anyPath, handler);
    http_.Post(anyPath, handler);
    http_.Put(anyPath, handler);
    http_.Patch(anyPath, handler);
    http_.Delete(anyPath, handler);
    http_.Options(anyPath, handler);
    // Statuses the library sets itself (malformed requests, oversized bodies) also get an error body.
    http_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) response.set_content(SelectCloudService::errorBody(statusText(response.status)), kJson);
    });
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content(SelectCloudService::errorBody("internal server error"), kJson);
    });
}

void CloudHttpServer::serve(const httplib::Request& request, httplib::Response& response) {
    HttpReply reply = service_.handle(request.method, request.target);
    response.status = reply.status;
    response.set_header("Pragma", sessions_.pragmaForReply(request.get_header_value("Pragma")));
    response.body = std::move(reply.body);  // can be large: moved, not copied
    response.set_header("Content-Type", kJson);
    if (reply.status >= 500) std::fprintf(stderr, "qzt-cloud-server: %d %s\n", reply.status, response.body.c_str());
}

int CloudHttpServer::bind(const std::string& address, int port) {
    const int bound = port == 0 ? http_.bind_to_any_port(address) : (http_.bind_to_port(address, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    return bound;
}

bool CloudHttpServer::run() { return http_.listen_after_bind(); }

void CloudHttpServer::stop() { http_.stop(); }

}  // namespace server
