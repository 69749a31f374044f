// Whole-buffer zlib on top of the streaming deflater and inflater.
#include "WireCodec.h"
#include "ZlibDeflater.h"
#include "ZlibInflater.h"

#include <algorithm>

namespace wire {

std::string deflateZlib(std::string_view bytes) {
    std::string out;
    ZlibDeflater deflater;
    const auto append = [&](std::string_view piece) { out.append(piece); };
    deflater.feed(bytes, append);
    deflater.finish(append);
    return out;
}

std::string inflateZlib(std::string_view data, std::size_t maxBytes) {
    std::string out;
    ZlibInflater inflater(maxBytes);
    inflater.feed(data, [&](std::string_view piece) {
        // The inflater never passes the bound, so neither does the buffer.
        const std::size_t size = out.size() + piece.size();
        if (size > out.capacity()) out.reserve(std::min(maxBytes, std::max(size, 2 * out.capacity())));
        out.append(piece);
    });
    inflater.finish();
    return out;
}

}  // namespace wire
