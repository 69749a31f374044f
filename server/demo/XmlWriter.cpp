/*
 * Builds XML text in one growing string. startTag writes the line break, the indentation and the
 * attributes that open, leaf and empty share; openElements_ keeps the names still open, so close
 * can write the matching end tag at the right depth. finish hands the text over only once that
 * stack is empty.
 */
#include "XmlWriter.h"

#include <stdexcept>

namespace server::demo {

std::string XmlWriter::escape(std::string_view text, bool inAttribute) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        // A double quote needs escaping only inside an attribute value, which double quotes
        // delimit; in element text it stays literal. Apostrophes pass through in both places.
        case '"': escaped += inAttribute ? "&quot;" : "\""; break;
        default: escaped += c;
        }
    }
    return escaped;
}

void XmlWriter::startLine() {
    // Nothing is written before the very first output, so the text never starts with a line break.
    if (lineBreaks_ == LineBreaks::None || text_.empty()) return;
    text_ += lineBreaks_ == LineBreaks::CrLf ? "\r\n" : "\n";
    text_.append(openElements_.size() * 2, ' ');
}

void XmlWriter::startTag(std::string_view name, Attributes attributes) {
    startLine();
    text_ += '<';
    text_ += name;
    for (const auto& [attribute, value] : attributes) {
        text_ += ' ';
        text_ += attribute;
        text_ += "=\"";
        text_ += escape(value, true);
        text_ += '"';
    }
}

void XmlWriter::declaration() {
    startLine();
    text_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
}

void XmlWriter::open(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
    text_ += '>';
    openElements_.emplace_back(name);
}

void XmlWriter::leaf(std::string_view name, std::string_view text, Attributes attributes) {
    startTag(name, attributes);
    text_ += '>';
    text_ += escape(text);
    text_ += "</";
    text_ += name;
    text_ += '>';
}

void XmlWriter::empty(std::string_view name, Attributes attributes) {
    startTag(name, attributes);
    text_ += "/>";
}

void XmlWriter::close() {
    if (openElements_.empty()) throw std::logic_error("XmlWriter::close without an open element");
    const std::string name = std::move(openElements_.back());
    openElements_.pop_back();
    // The name is popped before startLine, so the end tag lines up with its own start tag rather
    // than with its children.
    startLine();
    text_ += "</" + name + '>';
}

std::string XmlWriter::finish() {
    if (!openElements_.empty()) throw std::logic_error("XmlWriter::finish with open elements");
    return std::move(text_);
}

}  // namespace server::demo
