// Compresses into one zlib stream (RFC 1950, window bits 15), like
// ZlibDeflater, but deflates pieces of the input on the threads of a
// DeflatePool at the same time. Each piece is deflated on its own with the
// 32 KiB before it as preset dictionary and ends byte-aligned (a sync flush),
// the last one ends the deflate data; the pieces go out strictly in order
// between the zlib header and the Adler-32 of the whole input, so any zlib
// inflater reads the result as one stream. The compressed size stays within a
// fraction of a percent of ZlibDeflater's.
//
// Input shorter than one piece is deflated on the caller's thread when the
// stream ends, exactly as ZlibDeflater would: small payloads never wait on
// another thread. At most `maxPieces` pieces are out at once (queued,
// compressing or compressed and waiting for their turn); a writer that has
// that many waits for the oldest, so memory stays bounded whatever the input.
#pragma once

#include "DeflatePool.h"
#include "ZlibDeflater.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include <zlib.h>

namespace wire {

struct ParallelDeflateOptions {
    // Input bytes per piece, 1 to ParallelDeflater::kMaxPieceBytes.
    std::size_t pieceBytes = std::size_t{512} << 10;
    // Pieces out at once; 0 means the pool's threads plus two, enough to keep
    // every thread busy while the oldest piece is written.
    std::size_t maxPieces = 0;
};

class ParallelDeflater {
public:
    using Output = ZlibDeflater::Output;
    using Options = ParallelDeflateOptions;

    static constexpr std::size_t kDefaultPieceBytes = Options{}.pieceBytes;
    static constexpr std::size_t kMaxPieceBytes = std::size_t{64} << 20;

    // `level` 0-9, or -1 for zlib's default; anything else throws WireError.
    ParallelDeflater(int level, DeflatePool& pool, Options options = {});
    // Pieces not yet compressed are dropped; one being compressed is freed by
    // its thread when done. Never waits.
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater&) = delete;
    ParallelDeflater& operator=(const ParallelDeflater&) = delete;

    // Hands over the compressed bytes of the pieces done so far, in order. An
    // error of a piece's thread is thrown here (or from finish) when that
    // piece's turn comes; the deflater is unusable afterwards.
    void feed(std::string_view bytes, const Output& out);
    // Ends the stream (Adler-32 checksum included); exactly once.
    void finish(const Output& out);

private:
    struct Piece;
    struct Shared;
    class PieceJob;

    void send(bool last);
    void drain(std::size_t keepAtMost, const Output& out);
    void emit(Piece& piece, const Output& out);
    void usable() const;

    const int level_;
    DeflatePool& pool_;
    const std::size_t pieceBytes_;
    const std::size_t maxPieces_;
    std::shared_ptr<Shared> shared_;
    std::deque<std::shared_ptr<Piece>> out_;  // sent, not yet written, in order
    std::string filling_;                     // the piece being gathered
    std::string history_;                     // the last 32 KiB before it
    std::size_t sent_ = 0;                    // pieces sent so far
    uLong adler_ = 1;                         // of the pieces written
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace wire
