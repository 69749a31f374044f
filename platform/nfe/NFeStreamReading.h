// The NF-e reading of a text done along another reader's streaming parse of
// it (the CF-e reading of the same file), so that one parse serves both. The
// component's load then takes it instead of parsing the text again, when it
// reads exactly the text this reading followed.
#pragma once

#include <QByteArray>
#include <QString>

#include "NFeCollector.h"
#include "XmlStreamCompanion.h"

class NFeStreamReading : public XmlStreamCompanion {
public:
    void StartElement(const char* localName, const Attribute* attributes, int count) override {
        collector_.StartElement(localName, attributes, count);
    }
    void EndElement() override { collector_.EndElement(); }
    void Node(NodeKind kind, QByteArrayView text) override { collector_.Node(kind, text); }
    bool WantsText() const override { return collector_.WantsText(); }
    bool WantsTree() const override { return collector_.WantsTree(); }
    void StreamEnded(const QByteArray& bytes, SafeXmlParser::StreamResult result,
                     const QString& errorMessage) override;

    // True when this reading answers for `bytes`: it followed a whole parse of
    // that very text, which ended as parsed or as not well-formed.
    bool Covers(const QByteArray& bytes) const;
    SafeXmlParser::StreamResult Result() const { return result_; }
    const QString& ErrorMessage() const { return error_; }
    const std::vector<NFeTexts>& Documents() const { return collector_.documents; }

private:
    NFeCollector collector_;
    bool ended_ = false;
    QByteArray bytes_;  // the text parsed (shared with its reader, not copied)
    SafeXmlParser::StreamResult result_ = SafeXmlParser::StreamResult::NeedsTree;
    QString error_;
};
