#include "NFeXmlReader.h"

#include <libxml/tree.h>

#include <cstring>
#include <vector>

#include <array>
#include <optional>

#include "ACBrNFeExceptions.h"
#include "NFeCollector.h"
#include "NFeStreamReading.h"
#include "SafeXmlParser.h"
#include "TNotasFiscais.h"
#include "XmlStreamHandler.h"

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
Currency amount(const QString& text, const char* localName) {
    Currency value;
    switch (Currency::ParseXml(text, value)) {
    case Currency::ParseResult::Ok: return value;
    case Currency::ParseResult::NotANumber: return Currency();
    case Currency::ParseResult::OutOfRange: break;
    }
    throw EACBrNFeException(QStringLiteral("Valor fora da faixa permitida: %1 = %2")
                                .arg(QLatin1String(localName), Trim(text)));
}

void readProd(const ProdTexts& texts, TProd& target) {
    target.setCFOP(Trim(texts[0]));
    target.vProd = amount(texts[1], kProdFields[1]);
    target.vDesc = amount(texts[2], kProdFields[2]);
    target.vFrete = amount(texts[3], kProdFields[3]);
    target.vSeg = amount(texts[4], kProdFields[4]);
    target.vOutro = amount(texts[5], kProdFields[5]);
}

void readProd(xmlNodePtr prod, TProd& target) {
    ProdTexts texts;
    for (size_t i = 0; i < kProdFields.size(); ++i) texts[i] = childText(prod, kProdFields[i]);
    readProd(texts, target);
}

// Fills `nfe` from the gathered texts exactly as readNFe does from the tree.
void readNFe(const NFeTexts& texts, TNFe& nfe) {
    if (!texts.hasInfNFe) throw EACBrNFeException(QStringLiteral("Arquivo xml incorreto."));
    if (!texts.id) throw EACBrNFeException(QString::fromUtf8("Não encontrei o atributo: Id"));
    nfe.infNFe.ID = *texts.id;
    if (!texts.versao) throw EACBrNFeException(QString::fromUtf8("Não encontrei o atributo: versao"));
    nfe.infNFe.Versao = *texts.versao;
    for (const NFeTexts::Det& det : texts.dets) {
        TDetCollectionItem& item = nfe.Det.New();
        if (det.hasProd) readProd(det.prod, item.Prod);
    }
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
    // A closing tag "</" + name, where the name ends at ">", a blank or "<"
    // and its part after the last ":" is "NFe", followed by blanks and ">".
    // Found from the occurrences of "NFe", which are few, instead of from
    // every closing tag.
    const char* const data = bytes.constData();
    const qsizetype n = bytes.size();
    const auto inName = [](char c) { return c != '>' && c != '<' && static_cast<unsigned char>(c) > ' '; };
    // Each "N" found by memchr (few in a document) is checked for "Fe" after it.
    const auto find = [&](qsizetype from) -> qsizetype {
        while (from + 3 <= n) {
            const void* hit = std::memchr(data + from, 'N', static_cast<size_t>(n - from - 2));
            if (hit == nullptr) return -1;
            const qsizetype at = static_cast<const char*>(hit) - data;
            if (data[at + 1] == 'F' && data[at + 2] == 'e') return at;
            from = at + 1;
        }
        return -1;
    };
    for (qsizetype at = find(0); at >= 0; at = find(at + 1)) {
        qsizetype end = at + 3;
        if (end < n && inName(data[end])) continue;  // the name goes on past "NFe"
        while (end < n && static_cast<unsigned char>(data[end]) <= ' ') ++end;
        if (end >= n || data[end] != '>') continue;
        // Back over the name's characters ("/" among them) to the "<" before it.
        qsizetype start = at;
        while (start > 0 && inName(data[start - 1])) --start;
        if (start == 0 || data[start - 1] != '<' || data[start] != '/') continue;
        const qsizetype name = start + 1;  // past "</"
        if (name == at || data[at - 1] == ':') return true;
    }
    return false;
}

void NFeXmlReader::ReadDocuments(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list,
                                 const NFeStreamReading* readAlong) {
    // Streamed when the text allows it; nothing is appended before the whole
    // text has parsed. A reading done along another parse of this very text
    // stands for the parse.
    NFeCollector collector;
    QString error;
    const bool along = readAlong != nullptr && readAlong->Covers(bytes);
    const SafeXmlParser::StreamResult result = along ? readAlong->Result() : SafeXmlParser::Stream(bytes, collector, error);
    if (along) error = readAlong->ErrorMessage();
    switch (result) {
    case SafeXmlParser::StreamResult::Parsed:
        for (const NFeTexts& texts : along ? readAlong->Documents() : collector.documents) {
            // Appended first, so a document that fails half-way stays in the list.
            NotaFiscal& nota = list.Add();
            readNFe(texts, nota.NFe);
        }
        return;
    case SafeXmlParser::StreamResult::NotWellFormed: throw EACBrXmlException(error);
    case SafeXmlParser::StreamResult::NeedsTree: break;
    }
    ReadDocumentsFromTree(bytes, sourceName, list);
}

void NFeXmlReader::ReadDocumentsFromTree(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list) {
    QString error;
    const SharedXmlDoc doc = SafeXmlParser::Parse(bytes, sourceName, error);
    if (doc == nullptr) throw EACBrXmlException(error);
    for (xmlNodePtr element : outermostNFeElements(doc.get())) {
        // Appended first, so a document that fails half-way stays in the list.
        NotaFiscal& nota = list.Add();
        readNFe(element, nota.NFe);
    }
}
