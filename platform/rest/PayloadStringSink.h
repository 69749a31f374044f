// Receives the data-set payload strings of a reply as the JSON reader meets
// them: the characters of each string, JSON escapes already decoded, in pieces
// of any size. What it throws ends the reading of the reply.
#pragma once

#include <string>
#include <string_view>

namespace rest {

class PayloadStringSink {
public:
    virtual ~PayloadStringSink() = default;

    // A payload string starts; `name` is the data set's member name.
    virtual void beginPayload(std::string_view name) = 0;
    // The next characters of the string.
    virtual void payloadText(std::string_view text) = 0;
    // The string ended. Returns the text that stands for it in the JSON value.
    virtual std::string endPayload() = 0;
};

}  // namespace rest
