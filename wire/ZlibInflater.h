// Inflates one zlib stream (RFC 1950, window bits 15) fed in pieces of any
// size, through a reused buffer of fixed size, so its memory does not depend on
// the stream. Refuses output beyond its bound (before inflating further), bytes
// after the end of the stream, damage, a preset dictionary, and (in finish) a
// stream that stops before its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <zlib.h>

namespace wire {

class ZlibInflater {
public:
    using Output = std::function<void(std::string_view inflated)>;

    explicit ZlibInflater(std::size_t maxBytes);
    ~ZlibInflater();
    ZlibInflater(const ZlibInflater&) = delete;
    ZlibInflater& operator=(const ZlibInflater&) = delete;

    // Throws WireError as soon as the stream is known bad.
    void feed(std::string_view compressed, const Output& out);
    // Throws WireError unless the stream reached its end and checksum.
    void finish() const;

    bool ended() const { return ended_; }
    std::uint64_t inflatedBytes() const { return total_; }

private:
    void inflatePiece(std::string_view piece, std::string_view rest, const Output& out);

    z_stream stream_{};
    std::string buffer_;
    std::size_t maxBytes_;
    std::uint64_t total_ = 0;
    bool ended_ = false;
};

}  // namespace wire
