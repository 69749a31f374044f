// Compresses into one zlib stream (RFC 1950, window bits 15) fed in pieces.
// Output goes to a callback in pieces, through a reused buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <zlib.h>

namespace wire {

class ZlibDeflater {
public:
    using Output = std::function<void(std::string_view compressed)>;

    // `level` 0-9, or -1 for zlib's default; anything else throws WireError.
    explicit ZlibDeflater(int level = -1);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    void feed(std::string_view bytes, const Output& out);
    // Ends the stream (Adler-32 checksum included); exactly once.
    void finish(const Output& out);

private:
    void run(std::string_view bytes, int flush, const Output& out);

    z_stream stream_{};
    std::string buffer_;
    bool finished_ = false;
};

}  // namespace wire
