#include "NFeXmlReader.h"

#include <libxml/tree.h>

#include <vector>

#include "ACBrNFeExceptions.h"
#include "SafeXmlParser.h"
#include "TNotasFiscais.h"

namespace {
bool isElement(xmlNodePtr node, const char* localName) {
    return node != nullptr && node->type == XML_ELEMENT_NODE &&
           xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>(localName));
}

xmlNodePtr firstChildElement(xmlNodePtr parent, const char* localName) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (isElement(child, localName)) return child;
    return nullptr;
}

// Text and CDATA content of the node's own children. Entity references are
// never expanded, so a declared entity cannot blow the text up.
QString directText(xmlNodePtr node) {
    QByteArray text;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content != nullptr)
            text += reinterpret_cast<const char*>(child->content);
    return QString::fromUtf8(text);
}

// The attribute without namespace named `name`, if present, with its text.
bool attributeText(xmlNodePtr element, const char* name, QString& value) {
    for (xmlAttrPtr attr = element->properties; attr != nullptr; attr = attr->next) {
        if (attr->ns == nullptr && xmlStrEqual(attr->name, reinterpret_cast<const xmlChar*>(name))) {
            value = directText(reinterpret_cast<xmlNodePtr>(attr));
            return true;
        }
    }
    return false;
}

QString childText(xmlNodePtr parent, const char* localName) {
    const xmlNodePtr child = firstChildElement(parent, localName);
    return child == nullptr ? QString() : directText(child);
}

// An amount element: zero when missing or not a number; a number beyond the
// amount range is refused rather than silently counted as zero.
Currency amount(xmlNodePtr prod, const char* localName) {
    const QString text = childText(prod, localName);
    Currency value;
    switch (Currency::ParseXml(text, value)) {
    case Currency::ParseResult::Ok: return value;
    case Currency::ParseResult::NotANumber: return Currency();
    case Currency::ParseResult::OutOfRange: break;
    }
    throw EACBrNFeException(QStringLiteral("Valor fora da faixa permitida: %1 = %2")
                                .arg(QLatin1String(localName), Trim(text)));
}

void readProd(xmlNodePtr prod, TProd& target) {
    target.setCFOP(Trim(childText(prod, "CFOP")));
    target.vProd = amount(prod, "vProd");
    target.vDesc = amount(prod, "vDesc");
    target.vFrete = amount(prod, "vFrete");
    target.vSeg = amount(prod, "vSeg");
    target.vOutro = amount(prod, "vOutro");
}

// Fills `nfe` from an "NFe" element; what was read before a failure stays.
void readNFe(xmlNodePtr element, TNFe& nfe) {
    const xmlNodePtr inf = firstChildElement(element, "infNFe");
    if (inf == nullptr) throw EACBrNFeException(QStringLiteral("Arquivo xml incorreto."));
    if (!attributeText(inf, "Id", nfe.infNFe.ID))
        throw EACBrNFeException(QString::fromUtf8("Não encontrei o atributo: Id"));
    if (!attributeText(inf, "versao", nfe.infNFe.Versao))
        throw EACBrNFeException(QString::fromUtf8("Não encontrei o atributo: versao"));
    for (xmlNodePtr det = inf->children; det != nullptr; det = det->next) {
        if (!isElement(det, "det")) continue;
        TDetCollectionItem& item = nfe.Det.New();
        if (const xmlNodePtr prod = firstChildElement(det, "prod")) readProd(prod, item.Prod);
    }
}

// Outermost "NFe" elements in document order (pre-order walk, no recursion;
// entity references are not entered).
std::vector<xmlNodePtr> outermostNFeElements(xmlDocPtr doc) {
    std::vector<xmlNodePtr> found;
    xmlNodePtr node = xmlDocGetRootElement(doc);
    while (node != nullptr) {
        const bool nfe = isElement(node, "NFe");
        if (nfe) found.push_back(node);
        if (!nfe && node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node != nullptr && node->type == XML_DOCUMENT_NODE) node = nullptr;
        }
        if (node != nullptr) node = node->next;
    }
    return found;
}
}  // namespace

bool NFeXmlReader::HasClosingNFeTag(const QByteArray& bytes) {
    for (qsizetype at = bytes.indexOf("</"); at >= 0; at = bytes.indexOf("</", at + 2)) {
        // A tag name ends at ">", a blank or the next "<"; stopping at "<" also
        // keeps the scan linear, since the next "</" lies past this name.
        qsizetype end = at + 2;
        while (end < bytes.size() && bytes.at(end) != '>' && bytes.at(end) != '<' &&
               static_cast<unsigned char>(bytes.at(end)) > ' ')
            ++end;
        QByteArrayView name(bytes.constData() + at + 2, end - at - 2);
        if (const qsizetype colon = name.lastIndexOf(':'); colon >= 0) name = name.sliced(colon + 1);
        if (name != "NFe") continue;
        while (end < bytes.size() && static_cast<unsigned char>(bytes.at(end)) <= ' ') ++end;
        if (end < bytes.size() && bytes.at(end) == '>') return true;
    }
    return false;
}

void NFeXmlReader::ReadDocuments(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list) {
    QString error;
    const SharedXmlDoc doc = SafeXmlParser::Parse(bytes, sourceName, error);
    if (doc == nullptr) throw EACBrXmlException(error);
    for (xmlNodePtr element : outermostNFeElements(doc.get())) {
        // Appended first, so a document that fails half-way stays in the list.
        NotaFiscal& nota = list.Add();
        readNFe(element, nota.NFe);
    }
}
