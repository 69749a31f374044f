// Parses XML text with libxml2 under fixed safety rules: no network access,
// no external entity or DTD loading, entity references kept as references
// (never substituted), libxml2's default size and amplification limits.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

struct _xmlDoc;
using SharedXmlDoc = std::shared_ptr<_xmlDoc>;

class SafeXmlParser {
public:
    // The parsed document, or null with `errorMessage` set to the parser's
    // first error message (trimmed). `sourceName` names the input in libxml2
    // (used only as the base URI; nothing is ever fetched from it).
    static SharedXmlDoc Parse(const QByteArray& bytes, const QString& sourceName, QString& errorMessage);
};
