// cpp-httplib's server with room for long request targets.
//
// The client sends its SQL text inside the URL path, and the text grows with
// the number of companies a user may see. The packaged library refuses request
// lines longer than 8 KiB (a limit compiled into the shared library). This
// server reads each request line itself, accepts lines up to a bound of its
// own, hands the library a short stand-in target, and puts the real target
// back into the request before it is routed.
#pragma once

#include <httplib.h>

#include <cstddef>

namespace server {

class LongTargetServer : public httplib::Server {
public:
    // `maxRequestLine`: longest request line accepted; a longer one is answered
    // 414 and the connection closed. How many requests a connection may carry
    // and how long it may idle are the library's keep-alive settings.
    explicit LongTargetServer(std::size_t maxRequestLine);

    // Request targets up to this length pass to the library unchanged.
    static constexpr std::size_t kLibraryTargetLimit = 4096;

private:
    bool process_and_close_socket(socket_t sock) override;

    const std::size_t maxRequestLine_;
};

}  // namespace server
