// Writes XML text element by element, either indented with LF or CR LF line
// breaks, or all on one line, as the documents of different issuing programs come.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server::demo {

enum class LineBreaks { None, Lf, CrLf };

class XmlWriter {
public:
    using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

    explicit XmlWriter(LineBreaks lineBreaks) : lineBreaks_(lineBreaks) {}

    void declaration();
    void open(std::string_view name, Attributes attributes = {});
    void leaf(std::string_view name, std::string_view text, Attributes attributes = {});
    void empty(std::string_view name, Attributes attributes = {});
    void close();
    // The document so far; every element must be closed. No line break at the end.
    std::string finish();

    static std::string escape(std::string_view text, bool inAttribute = false);

private:
    void startLine();
    void startTag(std::string_view name, Attributes attributes);

    LineBreaks lineBreaks_;
    std::string text_;
    std::vector<std::string> openElements_;
};

}  // namespace server::demo
