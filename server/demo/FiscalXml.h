// XML text of the demo's fiscal documents, written after the public layouts:
// CF-e SAT sales (CFe), CF-e SAT cancellations (CFeCanc) and NFC-e documents
// as authorised (nfeProc holding NFe and protNFe).
#pragma once

#include "DeterministicRandom.h"
#include "SaleDocument.h"
#include "XmlWriter.h"

#include <string>

namespace server::demo {

struct XmlStyle {
    LineBreaks lineBreaks = LineBreaks::Lf;
    bool signatures = true;  // signature blocks and full-size signature values
};

// `key` is the sale's 44-digit access key.
std::string cfeSaleXml(const Issuer& issuer, const Sale& sale, const std::string& key, const XmlStyle& style,
                       DeterministicRandom& random);

struct Cancellation {
    std::int64_t number = 0;  // the cancelling document's own nCFe
    IssueMoment issued;
    std::string randomCode;   // its cNF
};

// `key` is the cancelling document's own key; the cancelled sale's key goes
// into chCanc, written as the attribute right after Id.
std::string cfeCancellationXml(const Issuer& issuer, const Sale& cancelled, const std::string& cancelledKey,
                               const Cancellation& cancellation, const std::string& key, const XmlStyle& style,
                               DeterministicRandom& random);

std::string nfceXml(const Issuer& issuer, const Sale& sale, const std::string& key, const XmlStyle& style,
                    DeterministicRandom& random);

}  // namespace server::demo
