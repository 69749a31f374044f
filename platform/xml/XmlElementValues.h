// The elements of a few local names, in document order, each with the value
// of its first child node: what listing the elements of each name in the
// document tree and taking item 0 of their child nodes gives, read in one
// streaming pass over the text instead of from a tree.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TXMLDocument;
class XmlStreamCompanion;

class XmlElementValues {
public:
    // One element: the value of its first child node (the text of a text,
    // CDATA, comment or processing-instruction node; a null text for an
    // element or an entity reference); nothing when it has no child node.
    using Values = std::vector<std::optional<QString>>;

    explicit XmlElementValues(const QStringList& names);

    // Reads the text in one streaming pass. Returns false when the text needs
    // its tree (a document type declaration); then nothing is read and the
    // caller uses ReadTree. Raises EDOMParseError with the parser's message
    // when the text is not well-formed.
    // `companion`, when given, reads along in the same parse (SafeXmlParser).
    bool ReadStream(const QByteArray& bytes, XmlStreamCompanion* companion = nullptr);
    // Reads the elements from an active document's tree.
    void ReadTree(const TXMLDocument& document);

    // The elements of a name given to the constructor, in document order.
    const Values& Of(const QString& name) const;

private:
    class Collector;

    QStringList names_;
    std::vector<Values> values_;  // per name, in the order of names_
};
