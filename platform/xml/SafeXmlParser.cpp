#include "SafeXmlParser.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>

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
        errorMessage = !errors.firstFatal.isEmpty() ? errors.firstFatal
                       : !errors.firstError.isEmpty() ? errors.firstError
                                                      : QStringLiteral("XML parse error");
        return nullptr;
    }
    return SharedXmlDoc(doc, xmlFreeDoc);
}
