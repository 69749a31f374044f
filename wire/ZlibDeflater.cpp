/*
 * Wraps one zlib deflate stream. feed passes input to run with no flush, and finish runs Z_FINISH
 * once. Output goes through one fixed 256 KiB buffer to the callback, so each view handed out is
 * overwritten by the next deflate call.
 */
#include "ZlibDeflater.h"

#include "DataSet.h"

#include <algorithm>
#include <limits>

namespace wire {

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
// zlib counts in uInt; longer inputs go in pieces.
constexpr std::size_t kMaxFeed = std::numeric_limits<uInt>::max();

}  // namespace

ZlibDeflater::ZlibDeflater(int level) : buffer_(kBufferBytes, '\0') {
    // The level is checked before deflateInit2, so a bad level gives this message instead of a
    // generic start failure.
    if (level < -1 || level > 9) throw WireError("zlib: compression level " + std::to_string(level) + " is not -1 to 9");
    if (deflateInit2(&stream_, level, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw WireError("zlib: cannot start compression");
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&stream_); }

void ZlibDeflater::feed(std::string_view bytes, const Output& out) {
    if (finished_) throw WireError("zlib: data after the end of the stream");
    while (!bytes.empty()) {
        // avail_in is a uInt, so input longer than its maximum is deflated in several runs of the
        // same stream.
        const std::size_t piece = std::min(bytes.size(), kMaxFeed);
        run(bytes.substr(0, piece), Z_NO_FLUSH, out);
        bytes.remove_prefix(piece);
    }
}

void ZlibDeflater::finish(const Output& out) {
    if (finished_) throw WireError("zlib: stream ended twice");
    run({}, Z_FINISH, out);
    finished_ = true;
}

// Runs deflate until it has taken all of `bytes` (and, when finishing, written
// the end of the stream), handing each filled stretch of the buffer to `out`.
void ZlibDeflater::run(std::string_view bytes, int flush, const Output& out) {
    // zlib declares next_in as non-const, but deflate only reads the input.
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        stream_.avail_out = static_cast<uInt>(buffer_.size());
        const int code = deflate(&stream_, flush);
        // Z_BUF_ERROR means only that no progress was possible in this call.
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            throw WireError(std::string("zlib: compression failed: ") + (stream_.msg ? stream_.msg : "error"));
        const std::size_t produced = buffer_.size() - stream_.avail_out;
        if (produced > 0) out(std::string_view(buffer_.data(), produced));
        // A full output buffer may hide more pending output, so a non-final run loops until input
        // is used up and space is left over; a final run loops until the stream end is written.
        if (flush == Z_FINISH ? code == Z_STREAM_END : (stream_.avail_in == 0 && stream_.avail_out != 0)) break;
    }
}

}  // namespace wire
