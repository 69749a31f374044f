/*
 * Runs an httplib server on a loopback port in its own thread and sends every GET and POST through
 * handle. handle records the request and then calls whichever handler is current, so a test can
 * swap handlers with setHandler or reply between calls and read the recorded requests afterwards.
 * blockUntilReleased and release share the mutex and a flag, so a handler can hold its request
 * open until the test or the destructor lets it go. closedPort gives a port on which nothing
 * listens.
 */
#include "StubServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

std::string RecordedRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

StubServer::StubServer() {
    handler_ = [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"result":[]})", "application/json");
    };
    // Up to 1000 requests may share one connection, so connectionCount can show reuse across a
    // whole test.
    server_.set_keep_alive_max_count(1000);
    server_.set_keep_alive_timeout(30);
    server_.set_tcp_nodelay(true);
    auto route = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    server_.Get(".*", route);
    server_.Post(".*", route);
    // The port is bound before the thread starts, so port() is valid as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("stub server: no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StubServer::~StubServer() {
    // Release comes first: a handler waiting in blockUntilReleased would otherwise hold its worker
    // for up to 60 seconds while stop() and join() wait.
    release();
    server_.stop();
    thread_.join();
}

void StubServer::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void StubServer::reply(int status, std::string body, httplib::Headers headers) {
    setHandler([status, body = std::move(body), headers = std::move(headers)](const httplib::Request&,
                                                                             httplib::Response& response) {
        response.status = status;
        for (const auto& [name, value] : headers) response.set_header(name.c_str(), value);
        response.set_content(body, "application/json");
    });
}

void StubServer::handle(const httplib::Request& request, httplib::Response& response) {
    // The handler is copied under the lock and called outside it, so a blocking handler does not
    // stall recording of other requests, and a setHandler during a request affects only later
    // ones.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({request.method, request.target, request.headers, request.body, request.remote_port});
        handler = handler_;
    }
    handler(request, response);
}

std::vector<RecordedRequest> StubServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

RecordedRequest StubServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest() : requests_.back();
}

std::size_t StubServer::connectionCount() const {
    std::lock_guard lock(mutex_);
    std::set<int> ports;
    // Requests from one client port count once, so a keep-alive connection counts as one.
    for (const RecordedRequest& request : requests_) ports.insert(request.remotePort);
    return ports.size();
}

void StubServer::blockUntilReleased() {
    // isReleased_ is never cleared, so after one release every later wait returns at once.
    std::unique_lock lock(mutex_);
    // Bounded so that a broken test cannot hang the suite.
    released_.wait_for(lock, std::chrono::seconds(60), [this] { return isReleased_; });
}

void StubServer::release() {
    {
        std::lock_guard lock(mutex_);
        isReleased_ = true;
    }
    released_.notify_all();
}

int closedPort() {
    // Bind a socket to a free port and close it again without listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("closedPort: no socket");
    // With the port left zero, bind picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    if (port <= 0) throw std::runtime_error("closedPort: no port");
    return port;
}
