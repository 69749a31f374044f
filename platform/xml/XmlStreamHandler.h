// Receiver of a streaming parse (SafeXmlParser::Stream): the elements and the
// other nodes of a document in document order, without a tree being built.
#pragma once

#include <QByteArrayView>

class XmlStreamHandler {
public:
    // One attribute of an element: its local name, its namespace URI (null
    // when it has none) and its value as the parser hands it over.
    struct Attribute {
        const char* localName;
        const char* uri;
        QByteArrayView value;
    };
    // The kinds of node that carry text. A run of character data with no other
    // node between its pieces is one Text node, and a run of CDATA sections one
    // CData node, as the document tree holds them.
    enum class NodeKind { Text, CData, Comment, ProcessingInstruction };

    virtual ~XmlStreamHandler() = default;
    virtual void StartElement(const char* localName, const Attribute* attributes, int count) = 0;
    virtual void EndElement() = 0;
    // A text-carrying child node of the current element (or of the document
    // for comments and processing instructions outside the root).
    virtual void Node(NodeKind kind, QByteArrayView text) = 0;
    // Whether the text of a text or CDATA node that starts now matters; when
    // it does not, Node still comes for it, with an empty text, and the text
    // is not gathered.
    virtual bool WantsText() const { return true; }
    // True when the handler cannot answer from the stream (it met something
    // only the tree resolves); the parse then stops and reports NeedsTree.
    virtual bool WantsTree() const { return false; }
};
