/*
 * Wraps a libxml2 node with a shared pointer to its document, so the tree stays allocated while
 * any wrapper or list exists. nodeType maps libxml2 type codes onto NodeType, and the name, value
 * and child accessors switch on that result.
 */
#include "TDOMNode.h"

#include <libxml/tree.h>

#include "TDOMNodeList.h"

// Called first by each accessor that dereferences the node, so a default node or past-the-end item
// raises EDOMError instead of reading null.
void TDOMNode::requireNode() const {
    if (node_ == nullptr) throw EDOMError(QStringLiteral("Access to a missing XML node"));
}

TDOMNode::NodeType TDOMNode::nodeType() const {
    // Answers for a missing node instead of raising, so callers can test for Null.
    if (node_ == nullptr) return Null;
    switch (node_->type) {
    case XML_ELEMENT_NODE: return Element;
    case XML_ATTRIBUTE_NODE: return Attribute;
    case XML_TEXT_NODE: return Text;
    case XML_CDATA_SECTION_NODE: return CData;
    case XML_ENTITY_REF_NODE: return EntityReference;
    case XML_PI_NODE: return ProcessingInstruction;
    case XML_COMMENT_NODE: return Comment;
    case XML_DOCUMENT_NODE: return Document;
    default: return Other;
    }
}

QString TDOMNode::localName() const {
    requireNode();
    return QString::fromUtf8(reinterpret_cast<const char*>(node_->name));
}

QString TDOMNode::nodeName() const {
    switch (nodeType()) {
    // requireNode always throws here, since the node is null.
    case Null: requireNode(); break;
    case Text: return QStringLiteral("#text");
    case CData: return QStringLiteral("#cdata-section");
    case Comment: return QStringLiteral("#comment");
    case Document: return QStringLiteral("#document");
    case Element:
        // An element with prefix x and local name item gives "x:item"; an unprefixed element gives
        // its local name.
        if (node_->ns != nullptr && node_->ns->prefix != nullptr)
            return QString::fromUtf8(reinterpret_cast<const char*>(node_->ns->prefix)) + QLatin1Char(':') +
                   localName();
        break;
    default: break;
    }
    return localName();
}

QString TDOMNode::nodeValue() const {
    switch (nodeType()) {
    case Null: requireNode(); return QString();
    case Text:
    case CData:
    case Comment:
    case ProcessingInstruction:
        // Stored content only: never the replacement of an entity.
        return QString::fromUtf8(node_->content ? reinterpret_cast<const char*>(node_->content) : "");
    default: return QString();
    }
}

TDOMNodeList TDOMNode::childNodes() const {
    requireNode();
    std::vector<_xmlNode*> children;
    // An entity reference's children belong to the entity declaration; they
    // are not this node's own children and are never walked.
    if (node_->type != XML_ENTITY_REF_NODE)
        for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) children.push_back(child);
    // The list shares doc_, so its nodes outlive this wrapper.
    return TDOMNodeList(doc_, std::move(children));
}
