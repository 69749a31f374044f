// Hands every callback of a streaming parse to a primary handler and to a
// companion. The primary steers the parse (its wishes for text and for the
// tree); the companion is given the text it asks for and is dropped, for the
// rest of the parse, once it asks for the tree. Each handler sees exactly
// what a parse for it alone would have shown it.
#pragma once

#include "XmlStreamHandler.h"

class XmlStreamTee : public XmlStreamHandler {
public:
    XmlStreamTee(XmlStreamHandler& primary, XmlStreamHandler& companion);

    void StartElement(const char* localName, const Attribute* attributes, int count) override;
    void EndElement() override;
    void Node(NodeKind kind, QByteArrayView text) override;
    bool WantsText() const override;
    bool WantsTree() const override { return primary_.WantsTree(); }

    // False once the companion asked for the tree: it missed the rest of the text.
    bool CompanionFollowed() const { return following_; }

private:
    void checkCompanion();

    XmlStreamHandler& primary_;
    XmlStreamHandler& companion_;
    bool following_ = true;
    // What each handler answered for the run of text being gathered.
    mutable bool primaryWantsText_ = true;
    mutable bool companionWantsText_ = true;
};
