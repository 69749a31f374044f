/*
 * Inflates one zlib stream under a byte bound. feed splits the input into uInt-sized pieces and
 * hands each one to inflatePiece together with whatever follows it. inflatePiece inflates through
 * a fixed buffer that it caps to detect the bound. It refuses output past the bound, any byte
 * after the stream end, damaged data and a preset dictionary. finish only checks that the end was
 * reached.
 */
#include "ZlibInflater.h"

#include "DataSet.h"

#include <algorithm>
#include <limits>

namespace wire {

namespace {

constexpr int kWindowBits = 15;
constexpr std::size_t kBufferBytes = std::size_t{256} << 10;
// avail_in is a uInt, so larger inputs are fed to inflate in several pieces.
constexpr std::size_t kMaxFeed = std::numeric_limits<uInt>::max();

std::string zlibMessage(const z_stream& stream, int code) {
    return stream.msg != nullptr ? stream.msg : ("zlib code " + std::to_string(code));
}

}  // namespace

ZlibInflater::ZlibInflater(std::size_t maxBytes) : buffer_(kBufferBytes, '\0'), maxBytes_(maxBytes) {
    // Window bits 15 accepts only the zlib wrapper, with its header and Adler-32 check.
    if (inflateInit2(&stream_, kWindowBits) != Z_OK) throw WireError("zlib: cannot start decompression");
}

ZlibInflater::~ZlibInflater() { inflateEnd(&stream_); }

void ZlibInflater::feed(std::string_view compressed, const Output& out) {
    while (!compressed.empty()) {
        // This catches bytes fed in a later call after the stream has ended; trailing bytes within
        // one call are refused inside inflatePiece.
        if (ended_)
            throw WireError("zlib stream followed by " + std::to_string(compressed.size()) + " trailing bytes");
        const std::size_t piece = std::min(compressed.size(), kMaxFeed);
        // `rest` is passed along so that bytes after the stream end are counted even when they lie
        // in later pieces.
        inflatePiece(compressed.substr(0, piece), compressed.substr(piece), out);
        compressed.remove_prefix(piece);
    }
}

void ZlibInflater::inflatePiece(std::string_view piece, std::string_view rest, const Output& out) {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream_.avail_in = static_cast<uInt>(piece.size());
    for (;;) {
        // Room for one byte past the bound at most, so crossing it is seen
        // without inflating further.
        const std::uint64_t left = total_ <= maxBytes_ ? maxBytes_ - total_ : 0;
        // With a bound of 1000 and 900 already out, left is 100 and room is 101; producing 101
        // bytes proves the bound was crossed.
        const std::size_t room = left >= buffer_.size() ? buffer_.size() : static_cast<std::size_t>(left) + 1;
        stream_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
        stream_.avail_out = static_cast<uInt>(room);
        const int code = inflate(&stream_, Z_NO_FLUSH);
        const std::size_t produced = room - stream_.avail_out;
        if (produced > left)
            throw WireError("zlib stream inflates past the limit of " + std::to_string(maxBytes_) + " bytes");
        total_ += produced;
        if (produced > 0) out(std::string_view(buffer_.data(), produced));
        if (code == Z_STREAM_END) {
            ended_ = true;
            // Trailing bytes are the unread input of this piece plus every later piece of the same
            // feed call.
            const std::size_t trailing = stream_.avail_in + rest.size();
            if (trailing != 0)
                throw WireError("zlib stream followed by " + std::to_string(trailing) + " trailing bytes");
            return;
        }
        // A stream that asks for a preset dictionary is refused, since none is ever supplied.
        if (code == Z_NEED_DICT) throw WireError("zlib stream needs a preset dictionary");
        if (code == Z_DATA_ERROR) throw WireError("bad zlib stream: " + zlibMessage(stream_, code));
        if (code == Z_MEM_ERROR) throw WireError("zlib: out of memory");
        // Z_BUF_ERROR: no progress possible until more input comes.
        if (code == Z_BUF_ERROR || (stream_.avail_in == 0 && stream_.avail_out != 0)) return;
    }
}

// Trailing bytes and the bound were already checked during feed, so only the end itself remains to
// check.
void ZlibInflater::finish() const {
    if (!ended_) throw WireError("zlib stream ends early");
}

}  // namespace wire
