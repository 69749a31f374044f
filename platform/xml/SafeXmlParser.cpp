#include "SafeXmlParser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <vector>

#include "XmlStreamCompanion.h"
#include "XmlStreamHandler.h"
#include "XmlStreamTee.h"

namespace {
// Refuses every external resource: DTDs, external entities, XIncludes.
xmlParserInputPtr refuseExternalEntity(const char* url, const char*, xmlParserCtxtPtr context) {
    (void)url;
    (void)context;
    return nullptr;
}

// The first fatal error of one parse (later ones are usually consequences),
// else the first error.
struct ErrorCollector {
    QString firstFatal;
    QString firstError;
};

void collectError(void* userData, xmlErrorPtr error) {
    if (error == nullptr || error->level < XML_ERR_ERROR) return;
    auto* collector = static_cast<ErrorCollector*>(userData);
    const QString text = QString::fromUtf8(error->message ? error->message : "XML parse error").trimmed();
    if (collector->firstError.isEmpty()) collector->firstError = text;
    if (error->level == XML_ERR_FATAL && collector->firstFatal.isEmpty()) collector->firstFatal = text;
}

// Installs the refusing loader and the error collector for one parse and puts
// the previous process-wide handlers back afterwards (everything runs on one
// thread, so nothing else parses meanwhile).
class ParseGuard {
public:
    explicit ParseGuard(ErrorCollector* collector)
        : oldLoader_(xmlGetExternalEntityLoader()),
          oldHandler_(xmlStructuredError),
          oldContext_(xmlStructuredErrorContext) {
        xmlSetExternalEntityLoader(refuseExternalEntity);
        xmlSetStructuredErrorFunc(collector, collectError);
    }
    ~ParseGuard() {
        xmlSetExternalEntityLoader(oldLoader_);
        xmlSetStructuredErrorFunc(oldContext_, oldHandler_);
    }
    ParseGuard(const ParseGuard&) = delete;
    ParseGuard& operator=(const ParseGuard&) = delete;

private:
    xmlExternalEntityLoader oldLoader_;
    xmlStructuredErrorFunc oldHandler_;
    void* oldContext_;
};

// No XML_PARSE_NOENT (entities stay references), no DTDLOAD/DTDATTR/DTDVALID,
// no XINCLUDE, no HUGE (keeps the default limits), no network.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

QString FailureMessage(const ErrorCollector& errors) {
    return !errors.firstFatal.isEmpty() ? errors.firstFatal
           : !errors.firstError.isEmpty() ? errors.firstError
                                          : QStringLiteral("XML parse error");
}

// Turns the parser's callbacks into the handler's calls: runs of character
// data are gathered into one text node, and whatever only the tree resolves
// stops the parse.
struct StreamState {
    XmlStreamHandler* handler = nullptr;
    xmlParserCtxtPtr context = nullptr;
    QByteArray text;
    bool hasText = false;
    bool keepText = false;  // the handler wants the text of the run being gathered
    XmlStreamHandler::NodeKind textKind = XmlStreamHandler::NodeKind::Text;
    bool needsTree = false;
    std::vector<XmlStreamHandler::Attribute> attributes;

    static StreamState& of(void* context) { return *static_cast<StreamState*>(context); }

    void flushText() {
        if (!hasText) return;
        handler->Node(textKind, text);
        text.resize(0);  // keeps its buffer for the next run
        hasText = false;
    }
    void stopForTree() {
        needsTree = true;
        xmlStopParser(context);
    }
    void checkHandler() {
        if (handler->WantsTree()) stopForTree();
    }
};

const char* chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

void onStartElement(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                    int attributeCount, int, const xmlChar** attributes) {
    StreamState& s = StreamState::of(context);
    if (s.needsTree) return;
    s.flushText();
    s.attributes.clear();
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + 5 * i;  // local name, prefix, URI, value, end of value
        s.attributes.push_back({chars(a[0]), chars(a[2]), QByteArrayView(chars(a[3]), a[4] - a[3])});
    }
    s.handler->StartElement(chars(localName), s.attributes.data(), attributeCount);
    s.checkHandler();
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StreamState& s = StreamState::of(context);
    if (s.needsTree) return;
    s.flushText();
    s.handler->EndElement();
    s.checkHandler();
}

// Runs of character data, and runs of CDATA sections, each make one node.
void gather(void* context, XmlStreamHandler::NodeKind kind, const xmlChar* text, int length) {
    StreamState& s = StreamState::of(context);
    if (s.needsTree) return;
    if (s.hasText && s.textKind != kind) s.flushText();
    if (!s.hasText) {
        s.hasText = true;
        s.textKind = kind;
        s.keepText = s.handler->WantsText();
    }
    if (s.keepText) s.text.append(chars(text), length);
}

void onCharacters(void* context, const xmlChar* text, int length) {
    gather(context, XmlStreamHandler::NodeKind::Text, text, length);
}

void onNode(void* context, XmlStreamHandler::NodeKind kind, const char* text, qsizetype length) {
    StreamState& s = StreamState::of(context);
    if (s.needsTree) return;
    s.flushText();
    s.handler->Node(kind, QByteArrayView(text, length));
    s.checkHandler();
}

void onCData(void* context, const xmlChar* text, int length) {
    gather(context, XmlStreamHandler::NodeKind::CData, text, length);
}

void onComment(void* context, const xmlChar* text) {
    onNode(context, XmlStreamHandler::NodeKind::Comment, chars(text), text ? qsizetype(std::strlen(chars(text))) : 0);
}

void onProcessingInstruction(void* context, const xmlChar*, const xmlChar* data) {
    onNode(context, XmlStreamHandler::NodeKind::ProcessingInstruction, data ? chars(data) : "",
           data ? qsizetype(std::strlen(chars(data))) : 0);
}

// A document type declaration may declare entities and default attributes.
void onDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    StreamState::of(context).stopForTree();
}

void onReference(void* context, const xmlChar*) { StreamState::of(context).stopForTree(); }

xmlSAXHandler StreamHandler() {
    xmlSAXHandler h;
    std::memset(&h, 0, sizeof h);
    h.initialized = XML_SAX2_MAGIC;
    h.startElementNs = onStartElement;
    h.endElementNs = onEndElement;
    h.characters = onCharacters;
    h.ignorableWhitespace = onCharacters;  // blanks are text, as in the tree
    h.cdataBlock = onCData;
    h.comment = onComment;
    h.processingInstruction = onProcessingInstruction;
    h.internalSubset = onDocumentType;
    h.reference = onReference;
    return h;
}
}  // namespace

SharedXmlDoc SafeXmlParser::Parse(const QByteArray& bytes, const QString& sourceName, QString& errorMessage) {
    xmlInitParser();
    errorMessage.clear();
    if (bytes.size() > INT_MAX) {
        errorMessage = QStringLiteral("XML input too large");
        return nullptr;
    }
    xmlDocPtr doc = nullptr;
    ErrorCollector errors;
    {
        ParseGuard guard(&errors);
        xmlParserCtxtPtr context = xmlNewParserCtxt();
        if (context == nullptr) {
            errorMessage = QStringLiteral("Out of memory");
            return nullptr;
        }
        const QByteArray url = sourceName.toUtf8();
        doc = xmlCtxtReadMemory(context, bytes.constData(), static_cast<int>(bytes.size()),
                                url.isEmpty() ? nullptr : url.constData(), nullptr, kParseOptions);
        const bool wellFormed = context->wellFormed != 0;
        xmlFreeParserCtxt(context);
        if (doc != nullptr && !wellFormed) {
            xmlFreeDoc(doc);
            doc = nullptr;
        }
    }
    if (doc == nullptr) {
        errorMessage = FailureMessage(errors);
        return nullptr;
    }
    return SharedXmlDoc(doc, xmlFreeDoc);
}

SafeXmlParser::StreamResult SafeXmlParser::Stream(const QByteArray& bytes, XmlStreamHandler& handler,
                                                  QString& errorMessage) {
    xmlInitParser();
    errorMessage.clear();
    // An empty or huge text is left to Parse, which reports it.
    if (bytes.isEmpty() || bytes.size() > INT_MAX) return StreamResult::NeedsTree;
    ErrorCollector errors;
    StreamState state;
    state.handler = &handler;
    bool wellFormed = false;
    {
        ParseGuard guard(&errors);
        xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(bytes.constData(), static_cast<int>(bytes.size()));
        if (context == nullptr) return StreamResult::NeedsTree;
        xmlCtxtUseOptions(context, kParseOptions);
        *context->sax = StreamHandler();
        context->userData = &state;
        state.context = context;
        xmlParseDocument(context);
        state.flushText();
        wellFormed = context->wellFormed != 0;
        if (context->myDoc != nullptr) xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
        xmlFreeParserCtxt(context);
    }
    if (state.needsTree) return StreamResult::NeedsTree;
    if (!wellFormed) {
        errorMessage = FailureMessage(errors);
        return StreamResult::NotWellFormed;
    }
    return StreamResult::Parsed;
}

SafeXmlParser::StreamResult SafeXmlParser::Stream(const QByteArray& bytes, XmlStreamHandler& handler,
                                                  QString& errorMessage, XmlStreamCompanion* companion) {
    if (companion == nullptr) return Stream(bytes, handler, errorMessage);
    XmlStreamTee tee(handler, *companion);
    const StreamResult result = Stream(bytes, tee, errorMessage);
    // The companion's own parse ends as this one when it followed it to the end.
    companion->StreamEnded(bytes, tee.CompanionFollowed() ? result : StreamResult::NeedsTree, errorMessage);
    return result;
}
