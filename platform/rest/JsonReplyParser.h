// Parses a reply body into JSON that keeps member order, refusing shapes that
// would exhaust the stack or turn member lookup quadratic: nesting deeper than
// kMaxDepth and objects with more than kMaxMembers members.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace rest {

class JsonReplyParser {
public:
    static constexpr std::size_t kMaxDepth = 512;
    static constexpr std::size_t kMaxMembers = 10000;

    // Raises EJSONParseException for a body that is not one acceptable JSON value.
    static nlohmann::ordered_json parse(std::string_view body);

private:
    // Empty when the body's shape is acceptable, else what is wrong with it.
    static const char* shapeProblem(std::string_view body);
};

}  // namespace rest
