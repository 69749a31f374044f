#include "XmlElementValues.h"

#include "SafeXmlParser.h"
#include "TXMLDocument.h"
#include "XmlStreamHandler.h"

// Follows the open elements; the first child node of an element of a listed
// name gives that element's value.
class XmlElementValues::Collector : public XmlStreamHandler {
public:
    Collector(const QStringList& names, std::vector<Values>& values) : values_(values) {
        for (const QString& name : names) names_.push_back(name.toUtf8());
        // An empty name matches no element; kept as one NUL so that front() is safe.
        for (QByteArray& name : names_)
            if (name.isEmpty()) name = QByteArray(1, '\0');
    }

    void StartElement(const char* localName, const Attribute*, int) override {
        if (Frame* parent = awaitingFirstChild()) parent->set(QString());  // an element child has no value
        int slot = -1;
        // The first character rules out nearly every name without a full compare.
        for (size_t i = 0; i < names_.size() && slot < 0; ++i)
            if (names_[i].front() == localName[0] && names_[i] == localName)
                slot = static_cast<int>(i);
        Frame frame;
        if (slot >= 0) {
            frame.values = &values_[static_cast<size_t>(slot)];
            frame.index = frame.values->size();
            frame.values->emplace_back();  // no child node until one comes
        }
        open_.push_back(frame);
    }

    void EndElement() override { open_.pop_back(); }

    bool WantsText() const override {
        return !open_.empty() && !open_.back().childSeen && open_.back().values != nullptr;
    }

    // A text-carrying node's value is never null, empty or not.
    void Node(NodeKind, QByteArrayView text) override {
        if (Frame* parent = awaitingFirstChild())
            parent->set(text.isEmpty() ? QStringLiteral("") : QString::fromUtf8(text));
    }

private:
    struct Frame {
        Values* values = nullptr;  // the list of a listed name, else null
        size_t index = 0;
        bool childSeen = false;
        void set(const QString& value) { (*values)[index] = value; }
    };

    // The open element when the node now read is its first child and it is
    // of a listed name; the first child is noted as seen either way.
    Frame* awaitingFirstChild() {
        if (open_.empty()) return nullptr;
        Frame& parent = open_.back();
        if (parent.childSeen) return nullptr;
        parent.childSeen = true;
        return parent.values != nullptr ? &parent : nullptr;
    }

    std::vector<QByteArray> names_;
    std::vector<Values>& values_;
    std::vector<Frame> open_;
};

XmlElementValues::XmlElementValues(const QStringList& names) : names_(names), values_(names.size()) {}

bool XmlElementValues::ReadStream(const QByteArray& bytes, XmlStreamCompanion* companion) {
    std::vector<Values> values(names_.size());
    Collector collector(names_, values);
    QString error;
    switch (SafeXmlParser::Stream(bytes, collector, error, companion)) {
    case SafeXmlParser::StreamResult::Parsed: values_ = std::move(values); return true;
    case SafeXmlParser::StreamResult::NeedsTree: return false;
    case SafeXmlParser::StreamResult::NotWellFormed: break;
    }
    throw EDOMParseError(error);
}

void XmlElementValues::ReadTree(const TXMLDocument& document) {
    for (qsizetype n = 0; n < names_.size(); ++n) {
        const TDOMNodeList elements = document.getElementsByTagName(names_[n]);
        Values& values = values_[static_cast<size_t>(n)];
        values.clear();
        for (int i = 0; i < elements.length(); ++i) {
            const TDOMNodeList children = elements.item(i).childNodes();
            if (children.length() == 0)
                values.emplace_back();
            else
                values.emplace_back(children.item(0).nodeValue());
        }
    }
}

const XmlElementValues::Values& XmlElementValues::Of(const QString& name) const {
    const qsizetype n = names_.indexOf(name);
    static const Values none;
    return n < 0 ? none : values_[static_cast<size_t>(n)];
}
