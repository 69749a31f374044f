// Gathers from a streaming parse what the NF-e reading takes from an "NFe"
// element's tree, so that a text read as a stream gives the same documents.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "XmlStreamHandler.h"

// The elements of a product group that the model reads, in the order it reads them.
inline constexpr std::array<const char*, 6> kProdFields = {"CFOP", "vProd", "vDesc", "vFrete", "vSeg", "vOutro"};

// The texts of one product group's elements (null where one is missing).
using ProdTexts = std::array<QString, kProdFields.size()>;

// What one "NFe" element holds for the model, gathered while streaming.
struct NFeTexts {
    bool hasInfNFe = false;
    std::optional<QString> id, versao;
    struct Det {
        bool hasProd = false;
        ProdTexts prod;
    };
    std::vector<Det> dets;
};


// Gathers, from the stream, what the tree walk reads: the outermost "NFe"
// elements, the first "infNFe" child of each with its attributes "Id" and
// "versao" (without namespace), its "det" children, the first "prod" child of
// each and the first child of each listed name in it, with the text and CDATA
// directly inside.
class NFeCollector : public XmlStreamHandler {
public:
    std::vector<NFeTexts> documents;

    void StartElement(const char* localName, const Attribute* attributes, int count) override {
        const Role parent = open_.empty() ? Role::Other : open_.back().role;
        Frame frame;
        const QByteArrayView name(localName);
        if (!insideNFe_ && name == "NFe") {
            frame.role = Role::NFe;
            insideNFe_ = true;
            documents.emplace_back();
        } else if (parent == Role::NFe && name == "infNFe" && !documents.back().hasInfNFe) {
            frame.role = Role::InfNFe;
            documents.back().hasInfNFe = true;
            readAttributes(attributes, count, documents.back());
        } else if (parent == Role::InfNFe && name == "det") {
            frame.role = Role::Det;
            documents.back().dets.emplace_back();
        } else if (parent == Role::Det && name == "prod" && !documents.back().dets.back().hasProd) {
            frame.role = Role::Prod;
            documents.back().dets.back().hasProd = true;
            seenFields_ = 0;
        } else if (parent == Role::Prod) {
            for (size_t i = 0; i < kProdFields.size(); ++i) {
                if (name != kProdFields[i] || (seenFields_ & (1u << i))) continue;
                seenFields_ |= 1u << i;
                frame.role = Role::Field;
                frame.field = static_cast<int>(i);
                text_ = QByteArray();
                break;
            }
        }
        open_.push_back(frame);
    }

    void EndElement() override {
        const Frame frame = open_.back();
        open_.pop_back();
        if (frame.role == Role::NFe) insideNFe_ = false;
        if (frame.role == Role::Field)
            documents.back().dets.back().prod[static_cast<size_t>(frame.field)] = QString::fromUtf8(text_);
    }

    void Node(NodeKind kind, QByteArrayView text) override {
        if (open_.empty() || open_.back().role != Role::Field) return;
        if (kind == NodeKind::Text || kind == NodeKind::CData) text_ += QByteArray(text.data(), text.size());
    }

    bool WantsText() const override { return !open_.empty() && open_.back().role == Role::Field; }
    bool WantsTree() const override { return wantsTree_; }

private:
    enum class Role { Other, NFe, InfNFe, Det, Prod, Field };
    struct Frame {
        Role role = Role::Other;
        int field = -1;
    };

    void readAttributes(const Attribute* attributes, int count, NFeTexts& nfe) {
        for (int i = 0; i < count; ++i) {
            const Attribute& a = attributes[i];
            if (a.uri != nullptr) continue;
            const QByteArrayView name(a.localName);
            std::optional<QString>* target = name == "Id" ? &nfe.id : name == "versao" ? &nfe.versao : nullptr;
            if (target == nullptr || *target) continue;
            // A reference in an attribute value is resolved only in the tree.
            if (a.value.contains('&')) wantsTree_ = true;
            *target = a.value.isEmpty() ? QString() : QString::fromUtf8(a.value);  // as the tree's empty text
        }
    }

    std::vector<Frame> open_;
    bool insideNFe_ = false;
    bool wantsTree_ = false;
    unsigned seenFields_ = 0;  // fields of the current product group met so far
    QByteArray text_;
};

