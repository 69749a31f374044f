// The payload chain on a generated month: 10,000 CF-e-like documents of about
// 8 KB of XML each, varied like real ones (items, prices, keys, a signature and
// the issuer's certificate). For zlib levels 1, 3, 6 and 9, side by side, the
// sequential deflater and the parallel one (pieces of 512 KiB on a pool of 2,
// 4 and 8 threads; pieces of 256 KiB and 1 MiB at level 6): encode (PayloadWriter)
// and decode (PayloadReader, fed in 64 KiB pieces) throughput over the binary
// bytes, and the size of the Base64 text. Best of three runs.
#include "DeflatePool.h"
#include "PayloadReader.h"
#include "PayloadWriter.h"
#include "WireCodec.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Rows in the generated month; main also divides the total XML size by it to print the average
// document size.
constexpr int kDocuments = 10000;
// measure keeps the shortest encode and decode times over this many runs; the sizes it reports
// come from the last run.
constexpr int kRuns = 3;
// 64 << 10 = 65,536 characters per feed call in the decode loop; the last slice is shorter.
constexpr std::size_t kFeedPiece = std::size_t{64} << 10;

// Item names are drawn uniformly from this list, so item text repeats from document to document
// while codes and amounts vary.
const char* const kProducts[] = {"ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "ACUCAR REFINADO 1KG", "CAFE TORRADO 500G",
                                 "LEITE INTEGRAL 1L", "OLEO DE SOJA 900ML", "PAO FRANCES KG", "REFRIGERANTE COLA 2L",
                                 "SABAO EM PO 1KG", "DETERGENTE 500ML", "BISCOITO RECHEADO", "MACARRAO ESPAGUETE",
                                 "QUEIJO MUSSARELA KG", "PRESUNTO FATIADO KG", "AGUA MINERAL 500ML", "CERVEJA LATA 350ML"};

// Each character is an independent draw reduced modulo 10, so the result has exactly `count`
// decimal digits, leading zeros included.
std::string digits(std::mt19937& random, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random() % 10));
    return text;
}

// The cast keeps only the low byte of each draw, giving random bytes; their Base64 text is roughly
// 4/3 as long and stands in for signatures and certificates that compress poorly.
std::string base64Noise(std::mt19937& random, std::size_t bytes) {
    std::string raw;
    for (std::size_t i = 0; i < bytes; ++i) raw.push_back(static_cast<char>(random()));
    return wire::encodeBase64(raw);
}

// cents lies in [50, 50049] and always prints with two decimals: 12345 gives "123" "." "4" "5" =
// "123.45", and 50 gives "0.50".
std::string money(std::mt19937& random) {
    const unsigned cents = random() % 50000 + 50;
    return std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) + std::to_string(cents % 10);
}

// Appends a fixed header, a variable list of items, totals and a signature block that embeds the
// shared certificate; every field is drawn from `random`, so a fixed seed reproduces the same
// text.
std::string document(std::mt19937& random, const std::string& key, const std::string& certificate) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe" + key +
                      "\" versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010300\"><ide><cUF>35</cUF><cNF>" +
                      digits(random, 6) + "</cNF><mod>59</mod><nserieSAT>" + digits(random, 9) +
                      "</nserieSAT><nCFe>" + digits(random, 6) + "</nCFe><dEmi>20240315</dEmi><hEmi>" +
                      digits(random, 6) + "</hEmi><cDV>" + digits(random, 1) +
                      "</cDV><tpAmb>1</tpAmb><CNPJ>16716114000172</CNPJ><signAC>" + base64Noise(random, 256) +
                      "</signAC><assinaturaQRCODE>" + base64Noise(random, 256) +
                      "</assinaturaQRCODE><numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>12345678000199</CNPJ>"
                      "<xNome>SUPERMERCADO EXEMPLO LTDA</xNome><xFant>MERCADO EXEMPLO</xFant><enderEmit><xLgr>RUA "
                      "DAS FLORES</xLgr><nro>123</nro><xBairro>CENTRO</xBairro><xMun>SAO PAULO</xMun><CEP>01001000"
                      "</CEP></enderEmit><IE>111111111111</IE><cRegTrib>3</cRegTrib></emit><dest/>";
    // Between 3 and 10 items, the main source of size variation between documents.
    const int items = static_cast<int>(random() % 8) + 3;
    for (int i = 1; i <= items; ++i) {
        // std::size of the array is 16, so each name is equally likely.
        const char* product = kProducts[random() % std::size(kProducts)];
        xml += "<det nItem=\"" + std::to_string(i) + "\"><prod><cProd>" + digits(random, 13) + "</cProd><cEAN>" +
               digits(random, 13) + "</cEAN><xProd>" + product + "</xProd><NCM>" + digits(random, 8) +
               "</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>" + std::to_string(random() % 9 + 1) +
               ".0000</qCom><vUnCom>" + money(random) + "</vUnCom><vProd>" + money(random) +
               "</vProd><indRegra>A</indRegra><vItem>" + money(random) +
               "</vItem></prod><imposto><vItem12741>" + money(random) +
               "</vItem12741><ICMS><ICMS00><Orig>0</Orig><CST>00</CST><pICMS>18.00</pICMS><vICMS>" +
               money(random) + "</vICMS></ICMS00></ICMS><PIS><PISAliq><CST>01</CST><vBC>" + money(random) +
               "</vBC><pPIS>0.6500</pPIS><vPIS>" + money(random) + "</vPIS></PISAliq></PIS><COFINS><COFINSAliq>"
               "<CST>01</CST><vBC>" + money(random) + "</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>" + money(random) +
               "</vCOFINS></COFINSAliq></COFINS></imposto></det>";
    }
    // The totals are independent random amounts, not sums of the items; only the shape and size of
    // the text matter here.
    xml += "<total><ICMSTot><vICMS>" + money(random) + "</vICMS><vProd>" + money(random) + "</vProd></ICMSTot><vCFe>" +
           money(random) + "</vCFe></total><pgto><MP><cMP>01</cMP><vMP>" + money(random) +
           "</vMP></MP></pgto></infCFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
           "<DigestValue>" + base64Noise(random, 32) + "</DigestValue></SignedInfo><SignatureValue>" +
           base64Noise(random, 256) + "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + certificate +
           "</X509Certificate></X509Data></KeyInfo></Signature></CFe>";
    return xml;
}

// Seeded with a constant so every run benchmarks identical rows; xmlBytes receives the summed size
// of all XML values.
wire::DataSet month(std::size_t& xmlBytes) {
    std::mt19937 random(2024);
    // One certificate is drawn once and embedded in every document, so the same 1,500-byte-derived
    // text recurs every few kilobytes of the blob column.
    const std::string certificate = base64Noise(random, 1500);
    wire::DataSet ds;
    // Seven columns; each row pushed below lists its values in this same order.
    ds.columns = {{"LANC", wire::ColumnKind::AutoInc, 0, 0},     {"AD_CNPJ", wire::ColumnKind::Text, 14, wire::FixedWidth},
                  {"AD_DATA", wire::ColumnKind::Text, 7, 0},       {"AD_NUMERO", wire::ColumnKind::Text, 44, 0},
                  {"AD_VALOR", wire::ColumnKind::Double, 0, 0},    {"AD_XML", wire::ColumnKind::Blob, 0, 0},
                  {"X_NUMERO", wire::ColumnKind::Text, 6, wire::ReadOnly}};
    // xmlBytes is an out-parameter, so it is reset before summing.
    xmlBytes = 0;
    for (int i = 0; i < kDocuments; ++i) {
        // 22 fixed digits plus 22 random ones make a 44-character key, the declared width of
        // AD_NUMERO.
        const std::string key = "3524031234567800019959" + digits(random, 22);
        std::string xml = document(random, key, certificate);
        while (xml.size() < 8000) xml = document(random, key, certificate);  // ~8 KB like a real CF-e
        // Counts only the accepted document, not any discarded shorter attempts.
        xmlBytes += xml.size();
        // X_NUMERO takes 6 characters starting 16 from the end of the 44-character key, that is
        // substr(28, 6).
        ds.rows.push_back({std::int64_t{i + 1}, std::string("12345678000199"), std::string("2024-03"), key,
                           double(random() % 100000) / 100, std::move(xml), key.substr(key.size() - 16, 6)});
    }
    return ds;
}

// Elapsed wall time since `start`, in seconds as a double.
double seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Times start at 1e9 so the first run's std::min always replaces them.
struct Figures {
    double encodeSeconds = 1e9;
    double decodeSeconds = 1e9;
    std::size_t textBytes = 0;
    std::size_t binaryBytes = 0;
};

// Sequential when `pool` is null.
std::unique_ptr<wire::PayloadWriter> writer(const wire::DataSet& ds, std::string& text, int level,
                                            wire::DeflatePool* pool, std::size_t pieceBytes) {
    // The sink appends every piece the writer emits to `text` by reference, so `text` must outlive
    // the returned writer.
    auto sink = [&text](std::string_view piece) { text.append(piece); };
    if (!pool) return std::make_unique<wire::PayloadWriter>(ds.columns, sink, level);
    return std::make_unique<wire::PayloadWriter>(ds.columns, sink, level, *pool,
                                                 wire::ParallelDeflater::Options{pieceBytes, 0});
}

// Encode and decode are timed separately for each run; writer construction and finish() fall
// inside the encode time.
Figures measure(const wire::DataSet& ds, int level, wire::DeflatePool* pool = nullptr,
                std::size_t pieceBytes = wire::ParallelDeflater::kDefaultPieceBytes) {
    Figures figures;
    for (int run = 0; run < kRuns; ++run) {
        std::string text;
        // Reserving 32 MiB up front keeps most reallocations of the growing text out of the encode
        // timing.
        text.reserve(std::size_t{32} << 20);
        auto start = Clock::now();
        const auto payload = writer(ds, text, level, pool, pieceBytes);
        for (const wire::Row& row : ds.rows) payload->addRow(row);
        // finish() must come before the text is read, timed or decoded, since the final piece is
        // only emitted then.
        payload->finish();
        figures.encodeSeconds = std::min(figures.encodeSeconds, seconds(start));
        figures.textBytes = text.size();
        // Throughput in main is computed over this binary size, not over the Base64 text.
        figures.binaryBytes = payload->binaryBytes();

        start = Clock::now();
        wire::PayloadReader reader;
        // substr clamps at the end: a 100,000-character text is fed as 65,536 then 34,464
        // characters.
        for (std::size_t at = 0; at < text.size(); at += kFeedPiece)
            reader.feed(std::string_view(text).substr(at, kFeedPiece));
        const wire::DataSet back = reader.finish();
        figures.decodeSeconds = std::min(figures.decodeSeconds, seconds(start));
        // Only the row count is checked; values are not compared.
        if (back.rows.size() != ds.rows.size()) std::printf("decode lost rows!\n");
    }
    return figures;
}

}  // namespace

int main() {
    std::size_t xmlBytes = 0;
    // Built once, so every level and deflater compresses the very same rows.
    const wire::DataSet ds = month(xmlBytes);
    std::printf("month: %d documents, %.1f MB of XML (%.0f bytes each)\n", kDocuments, xmlBytes / 1e6,
                double(xmlBytes) / kDocuments);
    std::printf("%-6s %-22s %10s %10s %12s %12s %12s %8s\n", "level", "deflater", "binary MB", "Base64 MB",
                "encode s", "encode MB/s", "decode MB/s", "ratio");
    // MB means 10^6 bytes; ratio is text over binary, e.g. 30 MB of Base64 for 22.5 MB of binary
    // prints 1.3333.
    const auto print = [](int level, const std::string& deflater, const Figures& f) {
        const double mb = f.binaryBytes / 1e6;
        std::printf("%-6d %-22s %10.1f %10.2f %12.3f %12.0f %12.0f %8.4f\n", level, deflater.c_str(), mb,
                    f.textBytes / 1e6, f.encodeSeconds, mb / f.encodeSeconds, mb / f.decodeSeconds,
                    double(f.textBytes) / f.binaryBytes);
        std::fflush(stdout);
    };
    // The pools are created once and reused for every level, so thread start-up is not part of any
    // encode time.
    wire::DeflatePool pools[] = {wire::DeflatePool(2), wire::DeflatePool(4), wire::DeflatePool(8)};
    // Each level prints the sequential row first, then one row per pool, using the default piece
    // size.
    for (int level : {1, 3, 6, 9}) {
        print(level, "sequential", measure(ds, level));
        for (auto& pool : pools)
            print(level, "parallel " + std::to_string(pool.threads()) + " x 512 KiB", measure(ds, level, &pool));
    }
    // Two extra rows at level 6 on the 4-thread pool: 256 << 10 = 262,144 and 1024 << 10 =
    // 1,048,576 bytes per piece.
    for (std::size_t kib : {256, 1024})
        print(6, "parallel 4 x " + std::to_string(kib) + " KiB", measure(ds, 6, &pools[1], kib << 10));
    std::printf("(MB/s over the binary bytes; ratio = Base64 text / binary)\n");
    return 0;
}
