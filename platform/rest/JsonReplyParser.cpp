/*
 * Checks a body's nesting depth and object sizes with a cheap scan, then hands the body to
 * nlohmann's parser; either kind of failure is raised as EJSONParseException.
 */
#include "JsonReplyParser.h"

#include "EJSONParseException.h"

#include <vector>

namespace rest {

// Tracks only brackets and commas and skips string contents by following quotes and backslash
// escapes; it does not validate, so unmatched closers are ignored and grammar errors are left to
// the full parse.
const char* JsonReplyParser::shapeProblem(std::string_view body) {
    // One entry per open container: the number of commas seen in it, and whether it is an object.
    struct Open {
        std::size_t commas;
        bool object;
    };
    std::vector<Open> open;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            // With kMaxDepth 512 the 513th open container fails; commas are counted per object, so
            // the 10000th comma, which starts member 10001, fails.
            if (open.size() >= kMaxDepth) return "nesting too deep";
            open.push_back({0, c == '{'});
            break;
        case '}':
        case ']':
            if (!open.empty()) open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().object && ++open.back().commas >= kMaxMembers)
                return "too many members in one object";
            break;
        default:
            break;
        }
    }
    return nullptr;
}

nlohmann::ordered_json JsonReplyParser::parse(std::string_view body) {
    if (const char* problem = shapeProblem(body))
        throw EJSONParseException(QStringLiteral("Reply is not acceptable JSON: %1").arg(QString::fromUtf8(problem)));
    try {
        return nlohmann::ordered_json::parse(body);
    } catch (const nlohmann::ordered_json::exception& error) {
        throw EJSONParseException(QStringLiteral("Reply is not valid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace rest
