/*
 * Holds one libxml2 tree behind a shared pointer, loaded from FileName by setActive or built later
 * from text given to ActivateParsedText. Every tree query passes through requireActive, which
 * turns pending text into a tree first.
 */
#include "TXMLDocument.h"

#include <QFile>
#include <libxml/tree.h>

void TXMLDocument::setActive(bool active) {
    if (!active) {
        // The tree is freed only once no node or list taken earlier still shares it.
        doc_.reset();
        text_.clear();
        parsedText_ = false;
        return;
    }
    // Already on, the file is not reread, so a new FileName applies only after switching off and
    // on.
    if (Active()) return;
    if (fileName_.isEmpty()) throw EXMLDocError(QStringLiteral("No XML document file name"));
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        throw EXMLDocError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName_, file.errorString()));
    const QByteArray bytes = file.readAll();
    QString error;
    SharedXmlDoc doc = SafeXmlParser::Parse(bytes, fileName_, error);
    if (doc == nullptr) throw EDOMParseError(error);
    // Assigned only after a successful parse, so any failure above leaves the document off.
    doc_ = std::move(doc);
}

void TXMLDocument::ActivateParsedText(QByteArray text) {
    // Drops any loaded tree, so Active() then rests on parsedText_ alone.
    setActive(false);
    text_ = std::move(text);
    parsedText_ = true;
}

void TXMLDocument::requireActive() const {
    if (parsedText_) {
        // The text parsed once already; the same parser gives the same tree.
        QString error;
        SharedXmlDoc doc = SafeXmlParser::Parse(text_, fileName_, error);
        // On failure the pending text stays, so the next query parses again.
        if (doc == nullptr) throw EDOMParseError(error);
        doc_ = std::move(doc);
        text_.clear();
        parsedText_ = false;
    }
    if (doc_ == nullptr) throw EXMLDocError(QStringLiteral("XML document is not active"));
}

TDOMNode TXMLDocument::DocumentElement() const {
    requireActive();
    return TDOMNode(doc_, xmlDocGetRootElement(doc_.get()));
}

TDOMNodeList TXMLDocument::getElementsByTagName(const QString& name) const {
    requireActive();
    const QByteArray wanted = name.toUtf8();
    std::vector<xmlNodePtr> found;
    // Pre-order walk of the element tree without recursion. Entity
    // references are not entered, so a declared entity is never expanded.
    xmlNodePtr node = xmlDocGetRootElement(doc_.get());
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && wanted == reinterpret_cast<const char*>(node->name))
            found.push_back(node);
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // With no next sibling, climb to an ancestor that has one; for <a><b/><c/></a>, c climbs
        // to a, whose parent is the document, ending the walk.
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node == nullptr || node->type == XML_DOCUMENT_NODE) {
                node = nullptr;
                break;
            }
        }
        if (node != nullptr) node = node->next;
    }
    return TDOMNodeList(doc_, std::move(found));
}
