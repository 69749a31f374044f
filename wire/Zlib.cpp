// zlib streams (RFC 1950) with a 32 KiB window (window bits 15). The inflater
// refuses output beyond its bound, bytes after the end of the stream and a
// stream that stops before its end, so a damaged payload is never half-read.
#include "WireCodec.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace wire {

namespace {

constexpr int kWindowBits = 15;
constexpr std::size_t kChunk = std::size_t{256} * 1024;
// zlib counts in uInt; feed longer inputs piecewise.
constexpr std::size_t kMaxFeed = std::numeric_limits<uInt>::max();

Bytef* inputPointer(std::string_view data, std::size_t offset) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
}

// Feeds the next piece of input when zlib has used up the previous one.
void feed(z_stream& stream, std::string_view data, std::size_t& fed) {
    if (stream.avail_in != 0 || fed == data.size()) return;
    const std::size_t piece = std::min(data.size() - fed, kMaxFeed);
    stream.next_in = inputPointer(data, fed);
    stream.avail_in = static_cast<uInt>(piece);
    fed += piece;
}

std::string zlibMessage(const z_stream& stream, int code) {
    return stream.msg != nullptr ? stream.msg : ("zlib code " + std::to_string(code));
}

class DeflateStream {
public:
    DeflateStream() {
        if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw WireError("zlib: cannot start compression");
    }
    ~DeflateStream() { deflateEnd(&stream); }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    z_stream stream{};
};

class InflateStream {
public:
    InflateStream() {
        if (inflateInit2(&stream, kWindowBits) != Z_OK) throw WireError("zlib: cannot start decompression");
    }
    ~InflateStream() { inflateEnd(&stream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream stream{};
};

}  // namespace

std::string deflateZlib(std::string_view bytes) {
    DeflateStream deflater;
    z_stream& stream = deflater.stream;
    std::string out;
    std::string chunk(kChunk, '\0');
    std::size_t fed = 0;
    int code = Z_OK;
    while (code != Z_STREAM_END) {
        feed(stream, bytes, fed);
        const int flush = fed == bytes.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(chunk.size());
        code = deflate(&stream, flush);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            throw WireError("zlib: compression failed: " + zlibMessage(stream, code));
        out.append(chunk.data(), chunk.size() - stream.avail_out);
    }
    return out;
}

std::string inflateZlib(std::string_view data, std::size_t maxBytes) {
    InflateStream inflater;
    z_stream& stream = inflater.stream;
    std::string out;
    std::string chunk(kChunk, '\0');
    std::size_t fed = 0;
    for (;;) {
        feed(stream, data, fed);
        // Room for one byte past the bound, so that reaching it is seen.
        const std::size_t left = maxBytes - out.size();
        const std::size_t room = left >= chunk.size() ? chunk.size() : left + 1;
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = static_cast<uInt>(room);
        const int code = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk.data(), room - stream.avail_out);
        if (out.size() > maxBytes)
            throw WireError("zlib stream inflates past the limit of " + std::to_string(maxBytes) + " bytes");
        if (code == Z_STREAM_END) break;
        if (code == Z_NEED_DICT) throw WireError("zlib stream needs a preset dictionary");
        if (code == Z_DATA_ERROR) throw WireError("bad zlib stream: " + zlibMessage(stream, code));
        if (code == Z_MEM_ERROR) throw WireError("zlib: out of memory");
        // No progress possible: all input used and the output had room.
        if (code == Z_BUF_ERROR || (stream.avail_in == 0 && fed == data.size() && stream.avail_out != 0))
            throw WireError("zlib stream ends early");
    }
    if (stream.avail_in != 0 || fed != data.size())
        throw WireError("zlib stream followed by " + std::to_string(data.size() - fed + stream.avail_in) +
                        " trailing bytes");
    return out;
}

}  // namespace wire
