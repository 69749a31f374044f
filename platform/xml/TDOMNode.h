// One node of a parsed XML document. A node keeps its document alive, so it
// stays valid after the document component is switched off or reloaded.
#pragma once

#include <QString>

#include "SafeXmlParser.h"
#include "SysUtils.h"

struct _xmlNode;
class TDOMNodeList;

// Use of a node that does not exist (an item past the end of a list, the
// first child of an empty element).
class EDOMError : public Exception {
public:
    using Exception::Exception;
};

class TDOMNode {
public:
    enum NodeType { Null = 0, Element = 1, Attribute = 2, Text = 3, CData = 4, EntityReference = 5,
                    ProcessingInstruction = 7, Comment = 8, Document = 9, Other = 99 };

    TDOMNode() = default;
    TDOMNode(SharedXmlDoc doc, _xmlNode* node) : doc_(std::move(doc)), node_(node) {}

    bool isNull() const { return node_ == nullptr; }
    NodeType nodeType() const;
    // Qualified name ("prefix:local" or "local"); "#text", "#cdata-section",
    // "#comment" for those nodes.
    QString nodeName() const;
    // Name without namespace prefix.
    QString localName() const;
    // The text of a text, CDATA, comment or processing-instruction node; a
    // null QString for elements and other nodes without a value. An entity
    // reference is never expanded. Raises EDOMError on a null node.
    QString nodeValue() const;
    // Every child node in document order (elements, texts, comments, ...).
    // Raises EDOMError on a null node.
    TDOMNodeList childNodes() const;

private:
    void requireNode() const;

    SharedXmlDoc doc_;
    _xmlNode* node_ = nullptr;
};
