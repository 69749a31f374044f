#include "XmlStreamTee.h"

XmlStreamTee::XmlStreamTee(XmlStreamHandler& primary, XmlStreamHandler& companion)
    : primary_(primary), companion_(companion) {}

void XmlStreamTee::checkCompanion() {
    if (following_ && companion_.WantsTree()) following_ = false;
}

void XmlStreamTee::StartElement(const char* localName, const Attribute* attributes, int count) {
    primary_.StartElement(localName, attributes, count);
    if (!following_) return;
    companion_.StartElement(localName, attributes, count);
    checkCompanion();
}

void XmlStreamTee::EndElement() {
    primary_.EndElement();
    if (!following_) return;
    companion_.EndElement();
    checkCompanion();
}

void XmlStreamTee::Node(NodeKind kind, QByteArrayView text) {
    // A run of text or CDATA comes with its text only to a handler that asked
    // for it; comments and processing instructions always carry theirs.
    const bool run = kind == NodeKind::Text || kind == NodeKind::CData;
    primary_.Node(kind, run && !primaryWantsText_ ? QByteArrayView() : text);
    if (!following_) return;
    companion_.Node(kind, run && !companionWantsText_ ? QByteArrayView() : text);
    checkCompanion();
}

bool XmlStreamTee::WantsText() const {
    primaryWantsText_ = primary_.WantsText();
    companionWantsText_ = following_ && companion_.WantsText();
    return primaryWantsText_ || companionWantsText_;
}
