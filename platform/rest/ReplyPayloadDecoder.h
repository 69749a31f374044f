// Decodes the payload strings of one reply as they arrive, each through its own
// wire::PayloadReader, into DecodedDataSets. The limits hold for the whole
// reply: every payload decodes within what the ones before it left over.
#pragma once

#include "DecodedDataSets.h"
#include "PayloadReader.h"
#include "PayloadStringSink.h"

#include <memory>
#include <string>

namespace rest {

class ReplyPayloadDecoder : public PayloadStringSink {
public:
    explicit ReplyPayloadDecoder(wire::PayloadLimits limits);
    ~ReplyPayloadDecoder() override;

    // Each raises wire::WireError, prefixed with the data set's name, for a
    // payload that cannot be decoded or passes the limits.
    void beginPayload(std::string_view name) override;
    void payloadText(std::string_view text) override;
    std::string endPayload() override;

    // The data sets decoded so far, shared with the JSON value that refers to them.
    const std::shared_ptr<DecodedDataSets>& decoded() const { return decoded_; }

private:
    [[noreturn]] void rethrowNamed(const wire::WireError& error) const;

    wire::PayloadLimits left_;  // what the next payload may still take
    std::unique_ptr<wire::PayloadReader> reader_;
    std::string name_;
    std::shared_ptr<DecodedDataSets> decoded_ = std::make_shared<DecodedDataSets>();
};

}  // namespace rest
