#include "PayloadWriter.h"

#include "Base64Encoder.h"
#include "DataSetEncoder.h"
#include "ZlibDeflater.h"

#include <string>
#include <variant>

namespace wire {

// Rows go into the binary encoder's open block; each closed block goes through
// the deflater (sequential: no flush, so the stream is the same as one deflate
// of the whole; parallel: pieces on the pool's threads) and the Base64 of its
// output to the sink.
class PayloadWriter::Impl {
public:
    Impl(std::vector<Column> columns, Sink sink, int level)
        : binary(std::move(columns)), deflater(std::in_place_type<ZlibDeflater>, level), sink(std::move(sink)) {}

    Impl(std::vector<Column> columns, Sink sink, int level, DeflatePool& pool, ParallelDeflater::Options options)
        : binary(std::move(columns)),
          deflater(std::in_place_type<ParallelDeflater>, level, pool, options),
          sink(std::move(sink)) {}

    void addRow(const Row& row) {
        usable();
        binary.addRow(row);
        if (!binary.blockFull()) return;
        binary.closeBlock();
        sendBinary();
    }

    void finish() {
        usable();
        binary.finish();
        sendBinary();
        guarded([&] {
            std::visit([&](auto& zlib) { zlib.finish([&](std::string_view compressed) { send(compressed); }); },
                       deflater);
            text.clear();
            base64.finish(text);
            if (!text.empty()) sink(text);
        });
        finished = true;
    }

    DataSetEncoder binary;
    std::variant<ZlibDeflater, ParallelDeflater> deflater;
    Base64Encoder base64;
    Sink sink;
    std::string text;
    bool finished = false;
    bool failed = false;

private:
    void usable() const {
        if (failed) throw WireError("payload writer: used after an error");
        if (finished) throw WireError("payload writer: used after finish");
    }

    void sendBinary() {
        guarded([&] {
            std::visit(
                [&](auto& zlib) { zlib.feed(binary.output(), [&](std::string_view compressed) { send(compressed); }); },
                deflater);
            binary.clearOutput();
        });
    }

    void send(std::string_view compressed) {
        text.clear();
        base64.encode(compressed, text);
        if (!text.empty()) sink(text);
    }

    // An error past the binary encoder (the sink's, or zlib's) leaves the
    // stream in an unknown state: nothing more may be written.
    template <typename Step>
    void guarded(Step step) {
        try {
            step();
        } catch (...) {
            failed = true;
            throw;
        }
    }
};

PayloadWriter::PayloadWriter(std::vector<Column> columns, Sink sink, int level)
    : impl_(std::make_unique<Impl>(std::move(columns), std::move(sink), level)) {}

PayloadWriter::PayloadWriter(std::vector<Column> columns, Sink sink, int level, DeflatePool& pool,
                             ParallelDeflater::Options options)
    : impl_(std::make_unique<Impl>(std::move(columns), std::move(sink), level, pool, options)) {}

PayloadWriter::~PayloadWriter() = default;

void PayloadWriter::addRow(const Row& row) { impl_->addRow(row); }

void PayloadWriter::finish() { impl_->finish(); }

std::uint64_t PayloadWriter::rowCount() const { return impl_->binary.rowCount(); }

std::uint64_t PayloadWriter::binaryBytes() const { return impl_->binary.binaryBytes(); }

}  // namespace wire
