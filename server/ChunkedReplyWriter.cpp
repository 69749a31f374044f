/*
 * Sends an HTTP reply through a ReplyChannel either whole (complete) or streamed (begin, write,
 * end). Streamed bodies are buffered into 64 KiB pieces, framed as chunks when settings ask for
 * chunked encoding. The head is held back until the first piece, and a writer still open at
 * destruction is aborted.
 */
#include "ChunkedReplyWriter.h"

#include "HttpHead.h"

#include <cstdio>

namespace server {

namespace {

constexpr std::size_t kChunkBytes = 64 << 10;

std::string chunkSizeLine(std::size_t size) {
    char line[24];
    // The chunk size is written in hex: a full 65536-byte piece gives "10000\r\n".
    const int length = std::snprintf(line, sizeof line, "%zX\r\n", size);
    return std::string(line, static_cast<std::size_t>(length));
}

}  // namespace

ChunkedReplyWriter::ChunkedReplyWriter(ReplyChannel& channel, ReplySettings settings)
    : channel_(channel), settings_(std::move(settings)) {}

ChunkedReplyWriter::~ChunkedReplyWriter() {
    if (open_) abort();
}

void ChunkedReplyWriter::complete(int status, std::string body) {
    if (status >= 500) std::fprintf(stderr, "qzt-cloud-server: %d %s\n", status, body.c_str());
    ReplyHeadFields fields;
    fields.status = status;
    fields.pragma = settings_.pragma;
    fields.contentLength = body.size();
    fields.keepAlive = settings_.keepAlive;
    std::string reply = httpHead(fields);
    if (!settings_.headOnly) reply += body;
    open_ = false;
    if (channel_.push(std::move(reply))) channel_.close(ReplyChannel::Ending::Complete);
}

void ChunkedReplyWriter::begin(int status) {
    ReplyHeadFields fields;
    fields.status = status;
    fields.pragma = settings_.pragma;
    fields.chunked = settings_.chunked;
    // An unchunked streamed body has no length, so the connection is not kept alive.
    fields.keepAlive = settings_.keepAlive && settings_.chunked;
    head_ = httpHead(fields);
    body_.reserve(kChunkBytes);
    if (settings_.headOnly) alive_ = false;  // the head goes out with end()
}

bool ChunkedReplyWriter::write(std::string_view bytes) {
    if (!alive_) return false;
    while (!bytes.empty()) {
        const std::size_t taken = std::min(kChunkBytes - body_.size(), bytes.size());
        body_.append(bytes.data(), taken);
        bytes.remove_prefix(taken);
        // Writing 150000 bytes pushes two 65536-byte pieces and keeps 18928 bytes for later; a
        // failed push marks the writer dead, so later writes return false.
        if (body_.size() == kChunkBytes && !flush()) return alive_ = false;
    }
    return true;
}

bool ChunkedReplyWriter::flush(bool last) {
    std::string piece = std::move(head_);
    // Clearing the moved-from head makes it go out only with the first piece.
    head_.clear();
    if (!body_.empty()) {
        if (settings_.chunked) piece += chunkSizeLine(body_.size());
        piece += body_;
        if (settings_.chunked) piece += "\r\n";
        body_.clear();
    }
    if (last && settings_.chunked && !settings_.headOnly) piece += "0\r\n\r\n";
    // An empty piece counts as success without touching the channel.
    return piece.empty() || channel_.push(std::move(piece));
}

void ChunkedReplyWriter::end() {
    if (!open_) return;
    open_ = false;
    // For a head-only reply the held-back head goes out here, without the zero chunk.
    if ((alive_ || settings_.headOnly) && !flush(true)) return;
    channel_.close(ReplyChannel::Ending::Complete);
}

void ChunkedReplyWriter::abort() {
    if (!open_) return;
    open_ = false;
    channel_.close(ReplyChannel::Ending::Aborted);
}

}  // namespace server
