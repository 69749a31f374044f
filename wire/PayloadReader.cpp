/*
 * Decodes payload text as it is fed: each piece is cut into slices, each slice is Base64-decoded
 * into a reused buffer and inflated, and the inflated bytes go straight into the data-set decoder.
 * PayloadReader only forwards to Impl. An exception thrown while feeding marks the reader failed,
 * so every later call throws. finish checks the Base64 end, then the zlib end, then returns what
 * the decoder built.
 */
#include "PayloadReader.h"

#include "Base64Decoder.h"
#include "DataSetDecoder.h"
#include "ZlibInflater.h"

#include <algorithm>
#include <string>

namespace wire {

namespace {

// Text decoded per step, so the buffer of compressed bytes stays small
// whatever the size of a piece fed.
constexpr std::size_t kTextSlice = std::size_t{256} << 10;

}  // namespace

class PayloadReader::Impl {
public:
    Impl(PayloadLimits limits, RowSink onRow) : inflater(limits.maxBinaryBytes), binary(limits, std::move(onRow)) {}

    void feed(std::string_view text) {
        usable();
        // Becomes true with the first non-empty piece and never goes back, even if that piece
        // later throws.
        started = started || !text.empty();
        guarded([&] {
            while (!text.empty()) {
                // For example, 600 KiB of text is decoded as slices of 256, 256 and 88 KiB, so
                // `compressed` holds at most one slice's worth.
                const std::string_view slice = text.substr(0, std::min(text.size(), kTextSlice));
                text.remove_prefix(slice.size());
                // Clearing keeps only this slice's bytes while the string's capacity is reused
                // across slices.
                compressed.clear();
                base64.decode(slice, compressed);
                inflater.feed(compressed, [&](std::string_view inflated) { binary.feed(inflated); });
            }
        });
    }

    DataSet finish() {
        usable();
        // Set before the checks, so a finish that throws still leaves every later call refused.
        finished = true;
        base64.finish();
        inflater.finish();
        return binary.finish();
    }

    Base64Decoder base64;
    ZlibInflater inflater;
    DataSetDecoder binary;
    std::string compressed;
    bool started = false;
    bool finished = false;
    bool failed = false;

private:
    void usable() const {
        if (failed) throw WireError("payload reader: used after an error");
        if (finished) throw WireError("payload reader: used after finish");
    }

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

// No row sink, so the decoder keeps the rows and finish returns them.
PayloadReader::PayloadReader(PayloadLimits limits) : PayloadReader(limits, RowSink{}) {}

PayloadReader::PayloadReader(PayloadLimits limits, RowSink onRow)
    : impl_(std::make_unique<Impl>(limits, std::move(onRow))) {}

PayloadReader::~PayloadReader() = default;

void PayloadReader::feed(std::string_view base64Text) { impl_->feed(base64Text); }

DataSet PayloadReader::finish() { return impl_->finish(); }

bool PayloadReader::started() const { return impl_->started; }

std::uint64_t PayloadReader::rowCount() const { return impl_->binary.rowCount(); }

std::uint64_t PayloadReader::binaryBytes() const { return impl_->inflater.inflatedBytes(); }

}  // namespace wire
