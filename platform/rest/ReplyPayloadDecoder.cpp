/*
 * Links the JSON reader's payload callbacks to wire::PayloadReader: beginPayload creates a reader,
 * payloadText feeds it, and endPayload finishes it, stores the data set in the shared
 * DecodedDataSets and returns what add() gives as the JSON reference.
 */
#include "ReplyPayloadDecoder.h"

#include <algorithm>

namespace rest {

ReplyPayloadDecoder::ReplyPayloadDecoder(wire::PayloadLimits limits) : left_(limits) {}

ReplyPayloadDecoder::~ReplyPayloadDecoder() = default;

void ReplyPayloadDecoder::rethrowNamed(const wire::WireError& error) const {
    throw wire::WireError("data set \"" + name_ + "\": " + error.what());
}

void ReplyPayloadDecoder::beginPayload(std::string_view name) {
    name_ = std::string(name);
    reader_ = std::make_unique<wire::PayloadReader>(left_);
}

void ReplyPayloadDecoder::payloadText(std::string_view text) {
    try {
        reader_->feed(text);
    } catch (const wire::WireError& error) {
        rethrowNamed(error);
    }
}

std::string ReplyPayloadDecoder::endPayload() {
    wire::DataSet dataSet;
    try {
        dataSet = reader_->finish();
    } catch (const wire::WireError& error) {
        rethrowNamed(error);
    }
    const std::size_t cells = dataSet.rows.size() * dataSet.columns.size();
    const std::size_t bytes = reader_->binaryBytes();
    // Subtracts what this payload used, clamped at zero, so the next payload gets only the
    // remainder; with 1000 cells left, a 10-row, 20-column data set leaves 800.
    left_.maxCells -= std::min(cells, left_.maxCells);
    left_.maxBinaryBytes -= std::min(bytes, left_.maxBinaryBytes);
    reader_.reset();
    dataSet.name = std::move(name_);
    name_.clear();
    return decoded_->add(std::move(dataSet));
}

}  // namespace rest
