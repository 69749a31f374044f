#include "ClientConnection.h"

#include "HttpHead.h"
#include "QueryPool.h"
#include "SelectCloudService.h"
#include "SessionRegistry.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>


namespace server {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// Header fields besides the request line: far more than any client sends.
constexpr std::size_t kMaxFieldBytes = 64 << 10;
// A SelectCloud request has no body; a bigger one is refused unread.
constexpr std::size_t kMaxRequestBody = 64 << 10;
// Bytes the reply channel holds before the worker waits for the client.
constexpr std::size_t kChannelBytes = 256 << 10;
// A read buffer grown by a long request line is given back above this size.
constexpr std::size_t kKeptBufferBytes = 64 << 10;
// While lingering, at most this much is read and dropped.
constexpr std::size_t kMaxDrainBytes = std::size_t{64} << 20;
constexpr std::size_t kScratchBytes = 16 << 10;
// What is read at once when an idle connection turns readable.
constexpr std::size_t kFirstReadBytes = 4 << 10;

}  // namespace

ClientConnection::ClientConnection(Socket socket, ConnectionContext& context, Admission admission)
    : socket_(std::move(socket)),
      context_(context),
      admission_(admission),
      timer_(socket_.get_executor()),
      channel_(kChannelBytes, [this] { wakeFromWorker(); }, context.stopping) {
    (admission_ == Admission::Served ? context_.open : context_.refused) += 1;
}

ClientConnection::~ClientConnection() {
    closeNow();
    (admission_ == Admission::Served ? context_.open : context_.refused) -= 1;
}

void ClientConnection::start() {
    ErrorCode ignored;
    // Head and body go out in separate writes: without this the body would wait for the client's delayed ack.
    socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
        if (self->admission_ == Admission::Refused)
            self->answerAndClose(503, "the server has too many open connections; try again shortly");
        else
            self->waitForRequest();
    });
}

// ---- reading a request ----

void ClientConnection::waitForRequest() {
    if (context_.stopping) return closeNow();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(context_.settings.maxRequestLine + kMaxFieldBytes));
    parser_->body_limit(kMaxRequestBody);
    if (buffer_.size() > 0) return readHead();  // the next request came with the last one
    if (buffer_.capacity() > kKeptBufferBytes) buffer_.shrink_to_fit();
    // An idle connection waits here without a thread and without a buffer.
    arm(Timer::Idle, context_.settings.idleTimeout);
    awaitReadable();
}

void ClientConnection::awaitReadable() {
    socket_.async_wait(Socket::wait_read, [self = shared_from_this()](const ErrorCode& error) {
        if (error) return self->closeNow();
        self->onReadable();
    });
}

void ClientConnection::onReadable() {
    // The reactor may report a socket readable for bytes that were already
    // read (a readiness event handled late, after the last request was
    // served). Only a byte that really arrived starts a request and its head
    // time limit; otherwise an idle client would be sent an unasked 408.
    char first[kFirstReadBytes];
    ErrorCode error;
    socket_.non_blocking(true, error);
    const std::size_t received = error ? 0 : socket_.read_some(asio::buffer(first), error);
    if (error == asio::error::would_block || error == asio::error::try_again) return awaitReadable();
    if (error) return closeNow();  // the client closed the idle connection, or it failed
    buffer_.commit(asio::buffer_copy(buffer_.prepare(received), asio::buffer(first, received)));
    readHead();
}

void ClientConnection::readHead() {
    headTimedOut_ = false;
    arm(Timer::Head, context_.settings.headTimeout);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](const ErrorCode& error, std::size_t) { self->onHead(error); });
}

void ClientConnection::onHead(const ErrorCode& error) {
    if (error) return failRequest(error);
    if (parser_->methodText().size() + parser_->target().size() + 10 > context_.settings.maxRequestLine) {
        disarm();
        return answerAndClose(414, "the request line is longer than " +
                                       std::to_string(context_.settings.maxRequestLine) + " bytes");
    }
    if (parser_->is_done()) {
        disarm();
        return dispatch();
    }
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](const ErrorCode& error, std::size_t) { self->onBody(error); });
}

void ClientConnection::onBody(const ErrorCode& error) {
    disarm();
    if (error) return failRequest(error);
    dispatch();
}

void ClientConnection::failRequest(const ErrorCode& error) {
    disarm();
    if (headTimedOut_)
        return answerAndClose(408, "the request did not arrive within " +
                                       std::to_string(context_.settings.headTimeout.count()) + " ms");
    if (error == http::error::header_limit) {
        if (!parser_->requestLineRead())
            return answerAndClose(414, "the request line is longer than " +
                                           std::to_string(context_.settings.maxRequestLine) + " bytes");
        return answerAndClose(431, "the request's header fields are too large");
    }
    if (error == http::error::body_limit) return answerAndClose(413, "request body too large");
    // The client went away, completely or in the middle of a request, or the socket failed: nobody to answer.
    const bool malformed = error.category() == ErrorCode(http::error::bad_method).category() &&
                           error != http::error::end_of_stream && error != http::error::partial_message;
    if (!malformed) return closeNow();
    answerAndClose(400, "bad request: " + error.message());
}

// ---- running the query and streaming its reply ----

void ClientConnection::dispatch() {
    ReplySettings settings;
    settings.pragma = context_.sessions.pragmaForReply(parser_->pragma());
    settings.keepAlive = parser_->keep_alive() && !context_.stopping;
    settings.chunked = parser_->version() >= 11;
    settings.headOnly = parser_->method() == http::verb::head;
    keepAlive_ = settings.keepAlive && settings.chunked;
    std::string method = parser_->methodText();
    std::string target = parser_->target();
    parser_.reset();  // frees a long request line now
    channel_.reset();
    replying_ = true;
    context_.pool.post([self = shared_from_this(), method = std::move(method), target = std::move(target),
                        settings = std::move(settings)] { self->runQuery(method, target, settings); });
    pumpReply();
}

void ClientConnection::runQuery(const std::string& method, const std::string& target, const ReplySettings& settings) {
    try {
        ChunkedReplyWriter writer(channel_, settings);
        context_.service.handle(method, target, writer);
    } catch (...) {
        channel_.close(ReplyChannel::Ending::Aborted);  // the writer aborts on its way out; this is a second guard
    }
}

void ClientConnection::wakeFromWorker() {
    // Called by the worker, which holds a reference to this connection.
    asio::post(socket_.get_executor(), [self = shared_from_this()] { self->pumpReply(); });
}

void ClientConnection::pumpReply() {
    if (!replying_ || writing_) return;
    ReplyChannel::Ending ending = ReplyChannel::Ending::Open;
    const std::string* piece = channel_.front(ending);
    if (ending == ReplyChannel::Ending::Aborted) {
        // No final chunk: the client sees the connection end inside the reply.
        replying_ = false;
        return closeNow();
    }
    if (piece != nullptr) {
        writing_ = true;
        arm(Timer::Write, context_.settings.writeStallTimeout);
        asio::async_write(socket_, asio::buffer(*piece),
                          [self = shared_from_this()](const ErrorCode& error, std::size_t) { self->onWritten(error); });
        return;
    }
    if (ending == ReplyChannel::Ending::Complete) {
        replying_ = false;
        replyDone();
    }
}

void ClientConnection::onWritten(const ErrorCode& error) {
    writing_ = false;
    disarm();
    if (error) {
        replying_ = false;
        return closeNow();
    }
    channel_.pop();
    pumpReply();
}

void ClientConnection::replyDone() {
    if (keepAlive_ && !context_.stopping) return waitForRequest();
    linger();
}

// ---- closing ----

void ClientConnection::answerAndClose(int status, const std::string& message) {
    keepAlive_ = false;
    farewell_ = closingErrorReply(status, message);
    arm(Timer::Write, context_.settings.lingerTimeout);
    asio::async_write(socket_, asio::buffer(farewell_), [self = shared_from_this()](const ErrorCode& error, std::size_t) {
        self->disarm();
        if (error) return self->closeNow();
        self->linger();
    });
}

void ClientConnection::linger() {
    // Closing with unread bytes would reset the connection and could destroy
    // the reply before the client reads it: say we are done, then read what
    // still comes until the client closes or the time is up.
    ErrorCode ignored;
    socket_.shutdown(Socket::shutdown_send, ignored);
    scratch_ = std::make_unique<char[]>(kScratchBytes);
    arm(Timer::Linger, context_.settings.lingerTimeout);
    drain();
}

void ClientConnection::drain() {
    socket_.async_read_some(asio::buffer(scratch_.get(), kScratchBytes),
                            [self = shared_from_this()](const ErrorCode& error, std::size_t received) {
                                self->drained_ += received;
                                if (error || self->drained_ > kMaxDrainBytes) return self->closeNow();
                                self->drain();
                            });
}

void ClientConnection::closeNow() {
    channel_.cancel();
    if (closed_) return;
    closed_ = true;
    ++timerGeneration_;
    timer_.cancel();
    ErrorCode ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
}

// ---- time limits ----

void ClientConnection::arm(Timer what, std::chrono::milliseconds after) {
    const std::uint64_t generation = ++timerGeneration_;
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), what, generation](const ErrorCode& error) {
        if (!error && generation == self->timerGeneration_) self->onTimer(what);
    });
}

void ClientConnection::disarm() {
    ++timerGeneration_;
    timer_.cancel();
}

void ClientConnection::onTimer(Timer what) {
    if (what == Timer::Head) {
        // The pending read ends with an error and failRequest answers 408.
        headTimedOut_ = true;
        ErrorCode ignored;
        socket_.cancel(ignored);
        return;
    }
    closeNow();  // idle, write stall, or lingering done
}

}  // namespace server
