/*
 * Writes CF-e SAT sales and cancellations and authorised NFC-e documents as XML text through one
 * XmlWriter per document, whose open and close calls must pair up exactly. Each public function
 * writes the declaration, a root, and an information element whose Id is a prefix plus the
 * 44-digit key, followed by its sections in a fixed order. When style.signatures is set, a
 * Signature block after that element references the same Id. Every random field is drawn from the
 * caller's DeterministicRandom in call order, so moving or adding a draw changes every later value
 * for the same seed.
 */
#include "FiscalXml.h"

#include "FiscalNumbers.h"

#include <cstdio>

namespace server::demo {

namespace {

constexpr std::string_view kCfeVersion = "0.08";
constexpr std::string_view kNfeNamespace = "http://www.portalfiscal.inf.br/nfe";
constexpr std::string_view kSignatureNamespace = "http://www.w3.org/2000/09/xmldsig#";

// The software house that signs the SAT activations (signAC).
const std::string& softwareHouseCnpj() {
    // Built on first use and kept afterwards; cnpjFromBase adds the two check digits to the
    // 12-digit base.
    static const std::string cnpj = cnpjFromBase("168716930001");
    return cnpj;
}

// Share of a total that the approximate-tax notice declares (Law 12.741), in basis points.
constexpr std::int64_t kApproximateTaxBasisPoints = 1345;

// Integer division truncates: 10000 cents give 1345, and 50 cents give 6.
std::int64_t approximateTax(std::int64_t cents) { return cents * kApproximateTaxBasisPoints / 10000; }

std::string taxNotice(std::int64_t cents) {
    // The state part is the rest of approximateTax, so the two parts always add up to it: 10000
    // cents give 431 federal and 914 state.
    const std::int64_t federal = cents * 431 / 10000, state = approximateTax(cents) - federal;
    return "Trib aprox R$ " + money(federal) + " Federal e R$ " + money(state) + " Estadual Fonte: IBPT";
}

// Fills the digest and signature values with random base64 of the sizes a SHA-256 digest and a
// 2048-bit RSA signature have, rather than computing them; the certificate text comes from the
// issuer.
void signature(XmlWriter& xml, const Issuer& issuer, const std::string& referenceId, DeterministicRandom& random) {
    xml.open("Signature", {{"xmlns", kSignatureNamespace}});
    xml.open("SignedInfo");
    xml.empty("CanonicalizationMethod", {{"Algorithm", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"}});
    xml.empty("SignatureMethod", {{"Algorithm", "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"}});
    const std::string uri = "#" + referenceId;
    xml.open("Reference", {{"URI", uri}});
    xml.open("Transforms");
    xml.empty("Transform", {{"Algorithm", "http://www.w3.org/2000/09/xmldsig#enveloped-signature"}});
    xml.empty("Transform", {{"Algorithm", "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"}});
    // Closes Transforms. The next two closes end Reference and SignedInfo, and the last three end
    // X509Data, KeyInfo and Signature.
    xml.close();
    xml.empty("DigestMethod", {{"Algorithm", "http://www.w3.org/2001/04/xmlenc#sha256"}});
    xml.leaf("DigestValue", random.base64(32));
    xml.close();
    xml.close();
    xml.leaf("SignatureValue", random.base64(256));
    xml.open("KeyInfo");
    xml.open("X509Data");
    xml.leaf("X509Certificate", issuer.certificate);
    xml.close();
    xml.close();
    xml.close();
}

void cfeIde(XmlWriter& xml, const Issuer& issuer, std::int64_t number, const IssueMoment& issued,
            const std::string& randomCode, const std::string& key, const XmlStyle& style, DeterministicRandom& random) {
    char numberText[8];
    // Six digits, zero-padded, as nCFe is laid out: 42 becomes 000042.
    std::snprintf(numberText, sizeof numberText, "%06lld", static_cast<long long>(number));
    // Without signatures, both signature fields shrink to 24 random bytes, which is 32 base64
    // characters instead of 344.
    const int signatureBytes = style.signatures ? 256 : 24;
    xml.open("ide");
    xml.leaf("cUF", issuer.place.stateCode);
    xml.leaf("cNF", randomCode);
    xml.leaf("mod", "59");
    xml.leaf("nserieSAT", issuer.satSerial);
    xml.leaf("nCFe", numberText);
    xml.leaf("dEmi", issued.date());
    xml.leaf("hEmi", issued.time());
    // The last character of the key is its check digit, so key must hold all 44 digits.
    xml.leaf("cDV", key.substr(43));
    xml.leaf("tpAmb", "1");
    xml.leaf("CNPJ", softwareHouseCnpj());
    // Two draws, signAC first; their order is part of the output for a given seed.
    xml.leaf("signAC", random.base64(signatureBytes));
    xml.leaf("assinaturaQRCODE", random.base64(signatureBytes));
    xml.leaf("numeroCaixa", "001");
    xml.close();
}

void cfeEmit(XmlWriter& xml, const Issuer& issuer, bool full) {
    xml.open("emit");
    xml.leaf("CNPJ", issuer.cnpj);
    xml.leaf("xNome", issuer.legalName);
    xml.leaf("xFant", issuer.tradeName);
    xml.open("enderEmit");
    xml.leaf("xLgr", issuer.street);
    xml.leaf("nro", issuer.streetNumber);
    xml.leaf("xBairro", issuer.district);
    xml.leaf("xMun", issuer.place.city);
    xml.leaf("CEP", issuer.cep);
    xml.close();
    xml.leaf("IE", issuer.stateRegistration);
    // The sale writes these two elements; the cancellation passes false and leaves them out.
    if (full) {
        xml.leaf("cRegTrib", "1");
        xml.leaf("indRatISSQN", "N");
    }
    xml.close();
}

void destination(XmlWriter& xml, const Sale& sale) {
    // Without a CPF the CF-e still carries an empty dest element; nfceXml leaves dest out instead.
    if (sale.customerCpf.empty()) {
        xml.empty("dest");
        return;
    }
    xml.open("dest");
    xml.leaf("CPF", sale.customerCpf);
    xml.close();
}

void cfeItem(XmlWriter& xml, const SaleItem& item, int index) {
    const std::string number = std::to_string(index);
    xml.open("det", {{"nItem", number}});
    xml.open("prod");
    xml.leaf("cProd", item.code);
    // Items whose barcode text is SEM GTIN get no cEAN here; nfceItem writes cEAN as it stands.
    if (item.ean != "SEM GTIN") xml.leaf("cEAN", item.ean);
    xml.leaf("xProd", item.product.description);
    xml.leaf("NCM", item.product.ncm);
    xml.leaf("CFOP", item.product.cfop);
    xml.leaf("uCom", item.product.unit);
    xml.leaf("qCom", quantity(item.quantity));
    xml.leaf("vUnCom", money(item.product.priceCents));
    xml.leaf("vProd", money(item.grossCents));
    xml.leaf("indRegra", "A");
    if (item.discountCents > 0) xml.leaf("vDesc", money(item.discountCents));
    xml.leaf("vItem", money(item.netCents()));
    xml.close();
    xml.open("imposto");
    xml.leaf("vItem12741", money(approximateTax(item.netCents())));
    xml.open("ICMS");
    xml.open("ICMSSN102");
    xml.leaf("Orig", "0");
    // CFOP 5405 gives CSOSN 500; any other CFOP gives 102.
    xml.leaf("CSOSN", item.product.cfop == "5405" ? "500" : "102");
    xml.close();
    xml.close();
    xml.open("PIS");
    xml.open("PISSN");
    xml.leaf("CST", "49");
    xml.close();
    xml.close();
    xml.open("COFINS");
    xml.open("COFINSSN");
    xml.leaf("CST", "49");
    xml.close();
    xml.close();
    xml.close();
    xml.close();
}

void cfeTotals(XmlWriter& xml, const Sale& sale) {
    xml.open("total");
    xml.open("ICMSTot");
    xml.leaf("vICMS", "0.00");
    xml.leaf("vProd", money(sale.grossCents()));
    xml.leaf("vDesc", money(sale.discountCents()));
    xml.leaf("vPIS", "0.00");
    xml.leaf("vCOFINS", "0.00");
    xml.leaf("vPISST", "0.00");
    xml.leaf("vCOFINSST", "0.00");
    xml.leaf("vOutro", "0.00");
    xml.close();
    xml.leaf("vCFe", money(sale.totalCents()));
    // Taken from the sale total, not summed from the items, so the two can differ after
    // truncation: two 50-cent items give 6 each, 12 in all, against 13 for the 100-cent total.
    xml.leaf("vCFeLei12741", money(approximateTax(sale.totalCents())));
    xml.close();
}

void cfePayments(XmlWriter& xml, const Sale& sale) {
    xml.open("pgto");
    for (const Payment& payment : sale.payments) {
        xml.open("MP");
        xml.leaf("cMP", payment.code);
        xml.leaf("vMP", money(payment.cents));
        xml.close();
    }
    // Written even when the change is zero, as 0.00; the NFC-e omits it in that case.
    xml.leaf("vTroco", money(sale.changeCents()));
    xml.close();
}

void additionalInfo(XmlWriter& xml, const Sale& sale, DeterministicRandom& random) {
    xml.open("infAdic");
    // The tax notice for the total, then one random pick from the closing notes.
    xml.leaf("infCpl", taxNotice(sale.totalCents()) + " - " + random.pick(closingNotes()));
    xml.close();
}

}  // namespace

std::string cfeSaleXml(const Issuer& issuer, const Sale& sale, const std::string& key, const XmlStyle& style,
                       DeterministicRandom& random) {
    XmlWriter xml(style.lineBreaks);
    xml.declaration();
    xml.open("CFe");
    const std::string id = "CFe" + key;
    // The same id string goes to signature, whose Reference URI is '#' followed by it.
    xml.open("infCFe", {{"Id", id}, {"versao", kCfeVersion}, {"versaoDadosEnt", kCfeVersion}, {"versaoSB", "010000"}});
    cfeIde(xml, issuer, sale.number, sale.issued, sale.randomCode, key, style, random);
    cfeEmit(xml, issuer, true);
    destination(xml, sale);
    // nItem counts from 1 in item order.
    for (std::size_t i = 0; i < sale.items.size(); ++i) cfeItem(xml, sale.items[i], static_cast<int>(i) + 1);
    cfeTotals(xml, sale);
    cfePayments(xml, sale);
    additionalInfo(xml, sale, random);
    xml.close();
    // Signature sits inside CFe after infCFe has closed, as its sibling.
    if (style.signatures) signature(xml, issuer, id, random);
    xml.close();
    return xml.finish();
}

std::string cfeCancellationXml(const Issuer& issuer, const Sale& cancelled, const std::string& cancelledKey,
                               const Cancellation& cancellation, const std::string& key, const XmlStyle& style,
                               DeterministicRandom& random) {
    XmlWriter xml(style.lineBreaks);
    xml.declaration();
    xml.open("CFeCanc");
    const std::string id = "CFe" + key, cancelledId = "CFe" + cancelledKey;
    xml.open("infCFe", {{"Id", id}, {"chCanc", cancelledId}, {"versao", kCfeVersion}});
    // Issue date and time of the cancelled sale, then the cancelling document's own identification.
    xml.leaf("dEmi", cancelled.issued.date());
    xml.leaf("hEmi", cancelled.issued.time());
    // The cancellation's own number, moment and cNF go into ide, with the check digit of the
    // cancelling key.
    cfeIde(xml, issuer, cancellation.number, cancellation.issued, cancellation.randomCode, key, style, random);
    cfeEmit(xml, issuer, false);
    destination(xml, cancelled);
    // No items, payments or tax totals: only the cancelled sale's total.
    xml.open("total");
    xml.leaf("vCFe", money(cancelled.totalCents()));
    xml.close();
    xml.open("infAdic");
    // A fixed reason text, carried in obsFisco with xCampo set to xMotivo.
    xml.leaf("obsFisco", "Cancelamento a pedido do consumidor", {{"xCampo", "xMotivo"}});
    xml.close();
    xml.close();
    if (style.signatures) signature(xml, issuer, id, random);
    xml.close();
    return xml.finish();
}

namespace {

const char* qrCodeBase(const std::string& uf) {
    if (uf == "PR") return "http://www.fazenda.pr.gov.br/nfce/qrcode?p=";
    if (uf == "MG") return "https://portalsped.fazenda.mg.gov.br/portalnfce/sistema/qrcode.xhtml?p=";
    // Any UF other than PR and MG falls through to the RJ address, here and in keyLookupUrl.
    return "https://consultadfe.fazenda.rj.gov.br/consultaNFCe/QRCode?p=";
}

const char* keyLookupUrl(const std::string& uf) {
    if (uf == "PR") return "http://www.fazenda.pr.gov.br/nfce/consulta";
    if (uf == "MG") return "https://portalsped.fazenda.mg.gov.br/portalnfce";
    return "www.fazenda.rj.gov.br/nfce/consulta";
}

void nfceIde(XmlWriter& xml, const Issuer& issuer, const Sale& sale, const std::string& key) {
    xml.open("ide");
    xml.leaf("cUF", issuer.place.stateCode);
    xml.leaf("cNF", sale.randomCode);
    xml.leaf("natOp", "VENDA AO CONSUMIDOR");
    xml.leaf("mod", "65");
    // serie and nNF are written without zero padding, unlike their fixed-width forms inside the
    // key.
    xml.leaf("serie", std::to_string(issuer.nfceSeries));
    xml.leaf("nNF", std::to_string(sale.number));
    xml.leaf("dhEmi", sale.issued.isoLocal());
    xml.leaf("tpNF", "1");
    xml.leaf("idDest", "1");
    xml.leaf("cMunFG", issuer.place.cityCode);
    xml.leaf("tpImp", "4");
    // Fixed at 1, matching the default emissionType of NfceKeyParts used to build the key.
    xml.leaf("tpEmis", "1");
    xml.leaf("cDV", key.substr(43));
    xml.leaf("tpAmb", "1");
    xml.leaf("finNFe", "1");
    xml.leaf("indFinal", "1");
    xml.leaf("indPres", "1");
    xml.leaf("procEmi", "0");
    xml.leaf("verProc", "QZT PDV 3.2");
    xml.close();
}

void nfceEmit(XmlWriter& xml, const Issuer& issuer) {
    xml.open("emit");
    xml.leaf("CNPJ", issuer.cnpj);
    xml.leaf("xNome", issuer.legalName);
    xml.leaf("xFant", issuer.tradeName);
    xml.open("enderEmit");
    xml.leaf("xLgr", issuer.street);
    xml.leaf("nro", issuer.streetNumber);
    xml.leaf("xBairro", issuer.district);
    xml.leaf("cMun", issuer.place.cityCode);
    xml.leaf("xMun", issuer.place.city);
    xml.leaf("UF", issuer.place.uf);
    xml.leaf("CEP", issuer.cep);
    xml.leaf("cPais", "1058");
    xml.leaf("xPais", "BRASIL");
    xml.leaf("fone", issuer.phone);
    xml.close();
    xml.leaf("IE", issuer.stateRegistration);
    xml.leaf("CRT", "1");
    xml.close();
}

void nfceItem(XmlWriter& xml, const SaleItem& item, int index) {
    const std::string number = std::to_string(index);
    // Eight zeros extend the two decimals to ten: 1299 cents give 12.9900000000.
    const std::string unitPrice = money(item.product.priceCents) + "00000000";
    xml.open("det", {{"nItem", number}});
    xml.open("prod");
    xml.leaf("cProd", item.code);
    xml.leaf("cEAN", item.ean);
    xml.leaf("xProd", item.product.description);
    xml.leaf("NCM", item.product.ncm);
    xml.leaf("CFOP", item.product.cfop);
    xml.leaf("uCom", item.product.unit);
    xml.leaf("qCom", quantity(item.quantity));
    xml.leaf("vUnCom", unitPrice);
    xml.leaf("vProd", money(item.grossCents));
    // The taxable unit, quantity and price repeat the commercial ones.
    xml.leaf("cEANTrib", item.ean);
    xml.leaf("uTrib", item.product.unit);
    xml.leaf("qTrib", quantity(item.quantity));
    xml.leaf("vUnTrib", unitPrice);
    if (item.discountCents > 0) xml.leaf("vDesc", money(item.discountCents));
    xml.leaf("indTot", "1");
    xml.close();
    xml.open("imposto");
    xml.leaf("vTotTrib", money(approximateTax(item.netCents())));
    xml.open("ICMS");
    // CFOP 5405 selects ICMSSN500 with CSOSN 500; any other CFOP selects ICMSSN102 with 102.
    xml.open(item.product.cfop == "5405" ? "ICMSSN500" : "ICMSSN102");
    xml.leaf("orig", "0");
    xml.leaf("CSOSN", item.product.cfop == "5405" ? "500" : "102");
    xml.close();
    xml.close();
    xml.open("PIS");
    xml.open("PISOutr");
    xml.leaf("CST", "99");
    xml.leaf("vBC", "0.00");
    xml.leaf("pPIS", "0.0000");
    xml.leaf("vPIS", "0.00");
    xml.close();
    xml.close();
    xml.open("COFINS");
    xml.open("COFINSOutr");
    xml.leaf("CST", "99");
    xml.leaf("vBC", "0.00");
    xml.leaf("pCOFINS", "0.0000");
    xml.leaf("vCOFINS", "0.00");
    xml.close();
    xml.close();
    xml.close();
    xml.close();
}

void nfceTotals(XmlWriter& xml, const Sale& sale) {
    xml.open("total");
    xml.open("ICMSTot");
    // Each ICMS and ST figure before vProd is zero, written in the layout's order.
    for (const char* zero : {"vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"})
        xml.leaf(zero, "0.00");
    xml.leaf("vProd", money(sale.grossCents()));
    xml.leaf("vFrete", "0.00");
    xml.leaf("vSeg", "0.00");
    xml.leaf("vDesc", money(sale.discountCents()));
    for (const char* zero : {"vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"}) xml.leaf(zero, "0.00");
    xml.leaf("vNF", money(sale.totalCents()));
    xml.leaf("vTotTrib", money(approximateTax(sale.totalCents())));
    xml.close();
    xml.close();
}

void nfcePayments(XmlWriter& xml, const Sale& sale) {
    xml.open("pag");
    for (const Payment& payment : sale.payments) {
        xml.open("detPag");
        xml.leaf("tPag", payment.code);
        xml.leaf("vPag", money(payment.cents));
        xml.close();
    }
    // vTroco appears only when there is change to give.
    if (sale.changeCents() > 0) xml.leaf("vTroco", money(sale.changeCents()));
    xml.close();
}

void authorisation(XmlWriter& xml, const Issuer& issuer, const Sale& sale, const std::string& key,
                   DeterministicRandom& random) {
    IssueMoment received = sale.issued;
    received.second = (received.second + 2) % 60;
    xml.open("protNFe", {{"versao", "4.00"}});
    xml.open("infProt");
    xml.leaf("tpAmb", "1");
    xml.leaf("verAplic", issuer.place.uf + "-v4_7_41");
    xml.leaf("chNFe", key);
    xml.leaf("dhRecbto", received.isoLocal());
    // nProt is 1, the two-digit cUF, the year's last two digits and ten random digits, 15
    // characters in all.
    xml.leaf("nProt", "1" + issuer.place.stateCode + received.yearMonth().substr(0, 2) + random.digits(10));
    // Twenty random bytes give 28 base64 characters.
    xml.leaf("digVal", random.base64(20));
    xml.leaf("cStat", "100");
    xml.leaf("xMotivo", "Autorizado o uso da NF-e");
    xml.close();
    xml.close();
}

}  // namespace

std::string nfceXml(const Issuer& issuer, const Sale& sale, const std::string& key, const XmlStyle& style,
                    DeterministicRandom& random) {
    XmlWriter xml(style.lineBreaks);
    xml.declaration();
    // The namespace is declared on both nfeProc and NFe.
    xml.open("nfeProc", {{"xmlns", kNfeNamespace}, {"versao", "4.00"}});
    xml.open("NFe", {{"xmlns", kNfeNamespace}});
    const std::string id = "NFe" + key;
    xml.open("infNFe", {{"Id", id}, {"versao", "4.00"}});
    nfceIde(xml, issuer, sale, key);
    nfceEmit(xml, issuer);
    if (!sale.customerCpf.empty()) {
        xml.open("dest");
        xml.leaf("CPF", sale.customerCpf);
        xml.leaf("indIEDest", "9");
        xml.close();
    }
    for (std::size_t i = 0; i < sale.items.size(); ++i) nfceItem(xml, sale.items[i], static_cast<int>(i) + 1);
    nfceTotals(xml, sale);
    xml.open("transp");
    xml.leaf("modFrete", "9");
    xml.close();
    nfcePayments(xml, sale);
    additionalInfo(xml, sale, random);
    xml.close();
    xml.open("infNFeSupl");
    // The QR code text is the state's base address, the key, the fixed fields 2, 1 and 1, and 40
    // random hex characters.
    xml.leaf("qrCode", std::string(qrCodeBase(issuer.place.uf)) + key + "|2|1|1|" + random.hex(40));
    xml.leaf("urlChave", keyLookupUrl(issuer.place.uf));
    xml.close();
    // Signature goes inside NFe after infNFeSupl; protNFe then follows NFe inside nfeProc.
    if (style.signatures) signature(xml, issuer, id, random);
    xml.close();
    // The document's last draws, for the nProt digits and digVal.
    authorisation(xml, issuer, sale, key, random);
    xml.close();
    return xml.finish();
}

}  // namespace server::demo
