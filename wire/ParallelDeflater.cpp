#include "ParallelDeflater.h"

#include "DataSet.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace wire {

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr std::size_t kWindowBytes = std::size_t{1} << kWindowBits;

}  // namespace

// One piece of the input and, once its thread is done, its deflate data.
struct ParallelDeflater::Piece {
    int level = -1;
    bool first = false;  // carries the zlib header
    bool last = false;   // ends the deflate data (and, if also first, the zlib stream)
    std::string dictionary;
    std::string input;
    std::size_t inputBytes = 0;
    std::string output;
    uLong adler = 1;
    // Guarded by Shared::mutex.
    bool running = false;
    bool done = false;
    bool cancelled = false;
    std::exception_ptr error;
};

// What a deflater and the jobs of its pieces share; outlives both.
struct ParallelDeflater::Shared {
    std::mutex mutex;
    std::condition_variable done;
};

namespace {

// Deflates `input` into `output`: a zlib header first when `first`, raw
// deflate data otherwise (after `dictionary`), ending in a sync flush, or the
// end of the data (and the zlib trailer when `first`) when `last`.
void deflatePiece(int level, bool first, bool last, std::string_view dictionary, std::string_view input,
                  std::string& output) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, first ? kWindowBits : -kWindowBits, kMemLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        throw WireError("zlib: cannot start compression");
    struct End {
        z_stream& stream;
        ~End() { deflateEnd(&stream); }
    } end{stream};
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK)
        throw WireError("zlib: cannot set the preceding bytes");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    // Room for what documents usually shrink to (every byte of it is touched,
    // and waits in memory for its turn); doubled while short, so noise costs
    // a copy or two.
    output.resize(std::min<std::size_t>(deflateBound(&stream, static_cast<uLong>(input.size())) + 16,
                                        input.size() / 4 + 4096));
    std::size_t used = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(output.data() + used);
        stream.avail_out = static_cast<uInt>(output.size() - used);
        const int code = deflate(&stream, flush);
        if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR)
            throw WireError(std::string("zlib: compression failed: ") + (stream.msg ? stream.msg : "error"));
        used = output.size() - stream.avail_out;
        if (last ? code == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0)) break;
        output.resize(output.size() * 2);
    }
    output.resize(used);
}

}  // namespace

class ParallelDeflater::PieceJob : public DeflatePool::Job {
public:
    PieceJob(std::shared_ptr<Shared> shared, std::shared_ptr<Piece> piece)
        : shared_(std::move(shared)), piece_(std::move(piece)) {}

    void run() override {
        Piece& piece = *piece_;
        {
            std::lock_guard lock(shared_->mutex);
            if (piece.cancelled) return;
            piece.running = true;
        }
        deflatePiece(piece.level, piece.first, piece.last, piece.dictionary, piece.input, piece.output);
        piece.adler = adler32(1, reinterpret_cast<const Bytef*>(piece.input.data()),
                              static_cast<uInt>(piece.input.size()));
        std::string().swap(piece.input);
        std::string().swap(piece.dictionary);
        finish(nullptr);
    }

    void fail(std::exception_ptr error) noexcept override { finish(std::move(error)); }

private:
    void finish(std::exception_ptr error) {
        {
            std::lock_guard lock(shared_->mutex);
            piece_->error = std::move(error);
            piece_->done = true;
        }
        shared_->done.notify_all();
    }

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Piece> piece_;
};

ParallelDeflater::ParallelDeflater(int level, DeflatePool& pool, Options options)
    : level_(level),
      pool_(pool),
      pieceBytes_(options.pieceBytes),
      maxPieces_(options.maxPieces != 0 ? options.maxPieces : pool.threads() + 2),
      shared_(std::make_shared<Shared>()) {
    if (level < -1 || level > 9) throw WireError("zlib: compression level " + std::to_string(level) + " is not -1 to 9");
    if (pieceBytes_ == 0 || pieceBytes_ > kMaxPieceBytes)
        throw WireError("zlib: piece size " + std::to_string(pieceBytes_) + " is not 1 to " +
                        std::to_string(kMaxPieceBytes));
    filling_.reserve(pieceBytes_);
}

ParallelDeflater::~ParallelDeflater() {
    std::lock_guard lock(shared_->mutex);
    for (const auto& piece : out_) {
        piece->cancelled = true;
        if (piece->running) continue;
        std::string().swap(piece->input);
        std::string().swap(piece->dictionary);
        std::string().swap(piece->output);
    }
}

void ParallelDeflater::usable() const {
    if (failed_) throw WireError("zlib: compression used after an error");
    if (finished_) throw WireError("zlib: data after the end of the stream");
}

void ParallelDeflater::feed(std::string_view bytes, const Output& out) {
    usable();
    try {
        while (!bytes.empty()) {
            // A full piece goes out only once more input shows it is not the last.
            if (filling_.size() == pieceBytes_) {
                drain(maxPieces_ - 1, out);
                send(false);
            }
            const std::size_t take = std::min(bytes.size(), pieceBytes_ - filling_.size());
            filling_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
        }
        drain(maxPieces_, out);
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void ParallelDeflater::finish(const Output& out) {
    if (failed_) throw WireError("zlib: compression used after an error");
    if (finished_) throw WireError("zlib: stream ended twice");
    try {
        if (sent_ == 0) {
            // The whole stream fits one piece: deflated here, as ZlibDeflater would.
            std::string output;
            deflatePiece(level_, true, true, {}, filling_, output);
            std::string().swap(filling_);
            out(output);
        } else {
            drain(maxPieces_ - 1, out);
            send(true);
            drain(0, out);
            const unsigned char trailer[4] = {static_cast<unsigned char>(adler_ >> 24),
                                              static_cast<unsigned char>(adler_ >> 16),
                                              static_cast<unsigned char>(adler_ >> 8),
                                              static_cast<unsigned char>(adler_)};
            out(std::string_view(reinterpret_cast<const char*>(trailer), sizeof trailer));
        }
        finished_ = true;
    } catch (...) {
        failed_ = true;
        throw;
    }
}

// Hands the gathered piece, with the 32 KiB before it, to the pool.
void ParallelDeflater::send(bool last) {
    auto piece = std::make_shared<Piece>();
    piece->level = level_;
    piece->first = sent_ == 0;
    piece->last = last;
    piece->dictionary = history_;
    piece->inputBytes = filling_.size();
    // The window of the next piece: the last 32 KiB of everything so far.
    if (filling_.size() >= kWindowBytes) {
        history_.assign(filling_, filling_.size() - kWindowBytes, kWindowBytes);
    } else {
        history_.append(filling_);
        if (history_.size() > kWindowBytes) history_.erase(0, history_.size() - kWindowBytes);
    }
    piece->input.swap(filling_);
    if (!last) filling_.reserve(pieceBytes_);
    out_.push_back(piece);
    ++sent_;
    try {
        pool_.post(std::make_shared<PieceJob>(shared_, std::move(piece)));
    } catch (...) {
        out_.pop_back();  // never queued: nobody would ever finish it
        throw;
    }
}

// Writes the pieces that are done, in order, waiting for the oldest while more
// than `keepAtMost` are out.
void ParallelDeflater::drain(std::size_t keepAtMost, const Output& out) {
    while (!out_.empty()) {
        Piece& oldest = *out_.front();
        {
            std::unique_lock lock(shared_->mutex);
            if (!oldest.done && out_.size() <= keepAtMost) return;
            shared_->done.wait(lock, [&] { return oldest.done; });
        }
        emit(oldest, out);
        out_.pop_front();
    }
}

void ParallelDeflater::emit(Piece& piece, const Output& out) {
    if (piece.error) std::rethrow_exception(piece.error);
    adler_ = piece.first ? piece.adler : adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.inputBytes));
    if (!piece.output.empty()) out(piece.output);
    std::string().swap(piece.output);
}

}  // namespace wire
