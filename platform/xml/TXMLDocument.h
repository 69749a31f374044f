// XML document component: switched on, it loads and parses the file named
// by FileName; its elements can then be listed by name.
#pragma once

#include <QString>

#include "SafeXmlParser.h"
#include "TDOMNode.h"
#include "TDOMNodeList.h"

// The document cannot be used: switched off, no file name, file unreadable.
class EXMLDocError : public Exception {
public:
    using Exception::Exception;
};

// The file is not well-formed XML; the message is the parser's.
class EDOMParseError : public EXMLDocError {
public:
    using EXMLDocError::EXMLDocError;
};

class TXMLDocument {
public:
    TXMLDocument() = default;

    bool Active() const { return doc_ != nullptr || parsedText_; }
    // Switching on loads and parses FileName (raising EXMLDocError or
    // EDOMParseError and staying off when that fails); switching off drops
    // the document. Nodes taken earlier stay valid.
    void setActive(bool active);

    QString FileName() const { return fileName_; }
    // Read when the document is next switched on from off.
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Switches the document on with the text of FileName that the caller has
    // read and already parsed without failure (SafeXmlParser::Stream). The
    // tree is built from that text only when it is first asked for, so a
    // caller that read what it needed while streaming never pays for it.
    void ActivateParsedText(QByteArray text);

    // The root element. Raises EXMLDocError when the document is off.
    TDOMNode DocumentElement() const;
    // Every element whose local name equals `name` (exact, case-sensitive),
    // whatever its namespace or prefix, in document order. Raises
    // EXMLDocError when the document is off.
    TDOMNodeList getElementsByTagName(const QString& name) const;

private:
    void requireActive() const;

    QString fileName_;
    mutable SharedXmlDoc doc_;
    mutable QByteArray text_;      // parsed text whose tree is not built yet
    mutable bool parsedText_ = false;
};
