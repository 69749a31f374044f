// Parses XML text with libxml2 under fixed safety rules: no network access,
// no external entity or DTD loading, entity references kept as references
// (never substituted), libxml2's default size and amplification limits.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct _xmlDoc;
using SharedXmlDoc = std::shared_ptr<_xmlDoc>;
class XmlStreamHandler;
class XmlStreamCompanion;

class SafeXmlParser {
public:
    // The parsed document, or null with `errorMessage` set to the parser's
    // first error message (trimmed). `sourceName` names the input in libxml2
    // (used only as the base URI; nothing is ever fetched from it).
    static SharedXmlDoc Parse(const QByteArray& bytes, const QString& sourceName, QString& errorMessage);

    // Parses the text under the same rules without building a tree, handing
    // every element and text-carrying node to `handler` as it is read. A text
    // that is not well-formed gives NotWellFormed with the same message Parse
    // gives; the handler may have seen part of the document. A document with
    // a document type declaration (which may declare entities and default
    // attributes that only the tree resolves), or one the handler asks the
    // tree for, gives NeedsTree: the caller then reads it with Parse.
    enum class StreamResult { Parsed, NotWellFormed, NeedsTree };
    static StreamResult Stream(const QByteArray& bytes, XmlStreamHandler& handler, QString& errorMessage);
    // The same, with `companion` (when not null) reading along in the same
    // parse; it is told the outcome for it at the end, also when nothing was
    // parsed.
    static StreamResult Stream(const QByteArray& bytes, XmlStreamHandler& handler, QString& errorMessage,
                               XmlStreamCompanion* companion);
};
