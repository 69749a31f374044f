// One client's TCP connection on the event-driven HTTP front: reads request
// heads (idle connections cost no thread), hands each SelectCloud request to
// the query pool, and writes the reply that the query worker streams through
// a bounded ReplyChannel. All its I/O runs on the socket's strand.
#pragma once

#include "ChunkedReplyWriter.h"
#include "HttpServerSettings.h"
#include "ReplyChannel.h"
#include "RequestHeadParser.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace server {

class QueryPool;
class SelectCloudService;
class SessionRegistry;

// What every connection of one server shares.
struct ConnectionContext {
    const HttpServerSettings& settings;
    const SelectCloudService& service;
    SessionRegistry& sessions;
    QueryPool& pool;
    const std::atomic<bool>& stopping;
    std::atomic<std::size_t>& open;     // served connections, bounded by settings.maxConnections
    std::atomic<std::size_t>& refused;  // connections being answered 503
};

class ClientConnection : public std::enable_shared_from_this<ClientConnection> {
public:
    using Socket = boost::asio::ip::tcp::socket;
    enum class Admission { Served, Refused };

    // Counts itself in context.open or context.refused until destroyed.
    ClientConnection(Socket socket, ConnectionContext& context, Admission admission);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // Serves requests until the client or a limit closes the connection
    // (Served), or answers 503 and closes (Refused).
    void start();

private:
    enum class Timer { Idle, Head, Write, Linger };
    using ErrorCode = boost::system::error_code;

    void waitForRequest();
    void awaitReadable();
    void onReadable();
    void readHead();
    void onHead(const ErrorCode& error);
    void onBody(const ErrorCode& error);
    void failRequest(const ErrorCode& error);
    void dispatch();
    void runQuery(const std::string& method, const std::string& target, const ReplySettings& settings);
    void wakeFromWorker();
    void pumpReply();
    void onWritten(const ErrorCode& error);
    void replyDone();
    void answerAndClose(int status, const std::string& message);
    void linger();
    void drain();
    void closeNow();
    void arm(Timer what, std::chrono::milliseconds after);
    void disarm();
    void onTimer(Timer what);

    Socket socket_;
    ConnectionContext& context_;
    const Admission admission_;
    boost::asio::steady_timer timer_;
    std::uint64_t timerGeneration_ = 0;
    boost::beast::flat_buffer buffer_;
    std::optional<RequestHeadParser> parser_;
    ReplyChannel channel_;
    std::string farewell_;              // the last reply before closing
    std::unique_ptr<char[]> scratch_;   // read and dropped while lingering
    std::size_t drained_ = 0;
    bool headTimedOut_ = false;
    bool replying_ = false;
    bool writing_ = false;
    bool keepAlive_ = true;
    bool closed_ = false;
};

}  // namespace server
