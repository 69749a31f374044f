// A second reader of a text that another reader streams (SafeXmlParser::Stream
// with a companion): it is handed the same elements and nodes during that
// parse and is then told how the parse ended, so that one parse of a text
// serves two readers.
#pragma once

#include <QByteArray>
#include <QString>

#include "SafeXmlParser.h"
#include "XmlStreamHandler.h"

class XmlStreamCompanion : public XmlStreamHandler {
public:
    // Called once, after the parse of `bytes`. `result` is what a parse of the
    // text for this reader alone would have given: Parsed or NotWellFormed
    // (with the parser's message) when the companion followed the whole
    // parse, NeedsTree when it did not (the text needs its tree, or the
    // companion asked for it): the companion then knows nothing of the text.
    virtual void StreamEnded(const QByteArray& bytes, SafeXmlParser::StreamResult result,
                             const QString& errorMessage) = 0;
};
