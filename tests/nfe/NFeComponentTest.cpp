/*
 * Loads NF-e XML into the NotasFiscais list of a TACBrNFe and checks the result, either the
 * documents and items it holds or the exception class and message. Fixture files come from the
 * build's data folder, and made-up texts are written into a temporary folder first. Loads add to
 * the list until Clear is called, and a document that fails part way stays in the list with
 * whatever was read before the failure. The list is compared through expectModel, where amounts
 * are integer Units() at ten thousand per whole unit, so "0.1" becomes 1000.
 */
#include "ACBrNFeExceptions.h"
#include "NFeXmlReader.h"
#include "TACBrNFe.h"
#include "TStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
// Joins the name onto the folder that the QZT_NFE_DATA macro names at build time, without checking
// that the file exists.
QString fixture(const char* name) {
    return QDir(QStringLiteral(QZT_NFE_DATA)).filePath(QLatin1String(name));
}

struct Item {
    const char* cfop;
    std::int64_t vProd, vDesc = 0, vFrete = 0, vSeg = 0, vOutro = 0;
};
using Doc = std::vector<Item>;

// Counts are compared before contents, so indexing expected never runs past its end. Because
// ASSERT inside a void helper returns only from the helper, a count mismatch ends this comparison
// but not the calling test. The label tells one case's failures from another's.
void expectModel(const TNotasFiscais& list, const std::vector<Doc>& expected, const char* label) {
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << label;
    for (int n = 0; n < list.Count(); ++n) {
        const TDetCollection& det = list.Items(n).NFe.Det;
        ASSERT_EQ(det.Count(), static_cast<int>(expected[n].size())) << label << " doc " << n;
        for (int i = 0; i < det.Count(); ++i) {
            const TProd& p = det.Items(i).Prod;
            const Item& e = expected[n][i];
            EXPECT_EQ(p.CFOP(), QString::fromLatin1(e.cfop)) << label << " item " << i;
            EXPECT_EQ(p.vProd.Units(), e.vProd) << label << " item " << i;
            EXPECT_EQ(p.vDesc.Units(), e.vDesc) << label << " item " << i;
            EXPECT_EQ(p.vFrete.Units(), e.vFrete) << label << " item " << i;
            EXPECT_EQ(p.vSeg.Units(), e.vSeg) << label << " item " << i;
            EXPECT_EQ(p.vOutro.Units(), e.vOutro) << label << " item " << i;
        }
    }
}

// gtest builds a new fixture for each test, so each test starts with an empty list, an empty
// temporary folder and file numbering from 1.
class NFeLoadTest : public ::testing::Test {
protected:
    // Names the files f1.xml, f2.xml and so on, so no write replaces a file loaded earlier. A
    // failed open is recorded as a test failure, and the path is still returned.
    QString write(const QByteArray& bytes) {
        const QString path = dir_.filePath(QStringLiteral("f%1.xml").arg(++count_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
    int count_ = 0;
    TACBrNFe nfe_;
};

// An NF-e with the given "det" content inside a well-formed envelope.
QByteArray nfeWith(const QByteArray& dets, const QByteArray& doctype = QByteArray()) {
    // The optional DOCTYPE goes between the XML declaration and the root element, which is the one
    // place XML allows it.
    return "<?xml version=\"1.0\"?>" + doctype +
           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">" + dets +
           "</infNFe></NFe>";
}
}  // namespace

// Clearing the list before each case makes the model hold only that file's documents. In the
// NFeError rows the model is {{}}, meaning the failing document stays in the list with no items.
// In the XmlError row the model is {}, meaning nothing was added. cfe-sat loads without an error
// and adds nothing, so the call returns false.
TEST_F(NFeLoadTest, FixturesLoadIntoTheModelOrFailWithTheirMessages) {
    enum Outcome { Loads, NFeError, XmlError };
    struct Case {
        const char* file;
        Outcome outcome;
        const char* message;
        std::vector<Doc> model;  // what the list holds afterwards
    };
    const Case cases[] = {
        {"nfce-nfeproc.xml", Loads, "", {{{"5102", 100000}, {"5405", 10000}}}},
        {"nfe-alone.xml", Loads, "", {{{"5102", 25000}}}},
        {"lot-two-nfe.xml", Loads, "", {{{"5102", 30000}, {"5102", 42500}}, {{"5405", 7500}}}},
        {"cfe-sat.xml", Loads, "", {}},
        {"items-mixed.xml", Loads, "",
         {{{"5102", 100000, 15000}, {"", 20000}, {"", 30000}, {"5405", 40000}, {"x5102a", 1000},
           {"X5102A", 2000}, {"510", 50000, 60000}, {"5929", 0, 0, 11000, 2000, 300}, {"", 0}}}},
        {"no-infnfe.xml", NFeError, "Arquivo xml incorreto.", {{}}},
        {"no-id.xml", NFeError, "Não encontrei o atributo: Id", {{}}},
        {"no-versao.xml", NFeError, "Não encontrei o atributo: versao", {{}}},
        {"malformed.xml", XmlError, "Opening and ending tag mismatch: prod line 5 and det", {}},
    };
    for (const Case& c : cases) {
        nfe_.NotasFiscais.Clear();
        try {
            const bool any = nfe_.NotasFiscais.LoadFromFile(fixture(c.file), false);
            EXPECT_EQ(c.outcome, Loads) << c.file << " loaded without an error";
            EXPECT_EQ(any, !c.model.empty()) << c.file;
        } catch (const EACBrXmlException& e) {
            EXPECT_EQ(c.outcome, XmlError) << c.file << ": " << e.what();
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.file;
        } catch (const EACBrNFeException& e) {
            EXPECT_EQ(c.outcome, NFeError) << c.file << ": " << e.what();
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.file;
        }
        // This runs after the normal path and after either catch, so the state of the list is
        // checked on failure as well.
        expectModel(nfe_.NotasFiscais, c.model, c.file);
    }
}

TEST_F(NFeLoadTest, DocumentAttributesAreKept) {
    nfe_.NotasFiscais.LoadFromFile(fixture("nfce-nfeproc.xml"));
    EXPECT_EQ(nfe_.NotasFiscais.Items(0).NFe.infNFe.ID,
              QStringLiteral("NFe35250312345678000195650010000001231000001234"));
    EXPECT_EQ(nfe_.NotasFiscais.Items(0).NFe.infNFe.Versao, QStringLiteral("4.00"));
    nfe_.NotasFiscais.Clear();
    // Items(0) after this throw finds a document, which shows that a failed load still appends it,
    // keeping the Id read before the missing versao.
    EXPECT_THROW(nfe_.NotasFiscais.LoadFromFile(fixture("no-versao.xml")), EACBrNFeException);
    // The partly read document keeps what was read before the failure.
    EXPECT_EQ(nfe_.NotasFiscais.Items(0).NFe.infNFe.ID,
              QStringLiteral("NFe35250312345678000195650010000001251000001255"));
}

// The count reaches 3 from one nfeproc document and the two in the lot, since cfe-sat adds none.
// The failing no-id load adds a fourth document with no items, and the malformed one adds nothing.
// After Clear, indexing throws, and a missing file throws EFileStreamError instead of returning
// false.
TEST_F(NFeLoadTest, LoadsAccumulateUntilClearAndEarlierDocumentsSurviveAFailure) {
    TNotasFiscais& list = nfe_.NotasFiscais;
    EXPECT_FALSE(list.LoadFromFile(fixture("cfe-sat.xml")));
    EXPECT_TRUE(list.LoadFromFile(fixture("nfce-nfeproc.xml")));
    EXPECT_TRUE(list.LoadFromFile(fixture("cfe-sat.xml")));  // true: the list holds a document
    EXPECT_TRUE(list.LoadFromFile(fixture("lot-two-nfe.xml")));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_THROW(list.LoadFromFile(fixture("no-id.xml")), EACBrNFeException);
    EXPECT_THROW(list.LoadFromFile(fixture("malformed.xml")), EACBrXmlException);
    expectModel(list,
                {{{"5102", 100000}, {"5405", 10000}},
                 {{"5102", 30000}, {"5102", 42500}},
                 {{"5405", 7500}},
                 {}},
                "accumulated");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list.Items(0), Exception);
    EXPECT_THROW(list.LoadFromFile(dir_.filePath(QStringLiteral("absent.xml"))), EFileStreamError);
}

// The cases show the rule for a closing tag: "</", then an optional prefix ending in ":", then
// "NFe" with exact case, then only whitespace before ">". A text without such a tag loads nothing
// and raises no error. 2 << 20 repeats gives 2,097,152 pairs, or 4 MiB of "</".
TEST_F(NFeLoadTest, TextsWithoutAClosingNFeTagAreNotParsed) {
    struct Case { QByteArray text; bool closing; };
    const Case cases[] = {
        {"", false},
        {"not xml at all <<<", false},
        {"<CFe><infCFe><unclosed></CFe>", false},
        {"<NFe><infNFe>", false},
        {"</NFeX>", false},
        {"</nfe>", false},
        {"</NFe>", true},
        {"</NFe  \r\n>", true},
        {"</nfe:NFe>", true},
        {"<a></a></NFe>", true},
        {"</x<y:NFe>", false},  // a "<" ends the tag name: no closing NFe tag here
        // A long run of "</" without any ">" is scanned once, not once per "</".
        {QByteArray("</").repeated(2 << 20), false},
        {QByteArray("</").repeated(2 << 20) + "</NFe>", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NFeXmlReader::HasClosingNFeTag(c.text), c.closing) << c.text.left(40).constData();
        if (!c.closing) {
            nfe_.NotasFiscais.Clear();
            EXPECT_FALSE(nfe_.NotasFiscais.LoadFromFile(write(c.text))) << c.text.left(40).constData();
            EXPECT_EQ(nfe_.NotasFiscais.Count(), 0);
        }
    }
    // With a closing tag the text must parse.
    EXPECT_THROW(nfe_.NotasFiscais.LoadFromFile(write("garbage </NFe>")), EACBrXmlException);
}

// In both locales 0.1 gives 1000, -2 gives -20000, and " 7.00005 " gives 70001, with spaces
// trimmed and the half unit rounded up. "1,50" gives 0, because the comma is never taken as the
// decimal separator. The locale setting outlasts this test, so the last line puts back the C
// locale for the tests that follow.
TEST_F(NFeLoadTest, AmountsAreReadExactlyWhateverTheRegionalSettings) {
    const QByteArray xml = nfeWith(
        "<det><prod><CFOP>1</CFOP><vProd>0.1</vProd><vDesc>123456789012.3456</vDesc>"
        "<vFrete>-2</vFrete><vSeg>1,50</vSeg><vOutro> 7.00005 </vOutro></prod></det>");
    for (const QLocale& locale : {QLocale(QLocale::Portuguese, QLocale::Brazil),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        TFormatSettings::useLocale(locale);
        nfe_.NotasFiscais.Clear();
        nfe_.NotasFiscais.LoadFromFile(write(xml));
        expectModel(nfe_.NotasFiscais, {{{"1", 1000, 1234567890123456, -20000, 0, 70001}}},
                    locale.name().toLatin1().constData());
    }
    TFormatSettings::useLocale(QLocale::c());
}

// Twenty digits times ten thousand is past the int64 limit of about 9.22e18, so the value throws
// instead of wrapping or becoming zero. The count of 2 is the first document plus the failing one.
TEST_F(NFeLoadTest, AmountBeyondTheRangeIsRefusedNotZeroed) {
    nfe_.NotasFiscais.LoadFromFile(write(nfeWith("<det><prod><CFOP>1</CFOP><vProd>1</vProd></prod></det>")));
    try {
        nfe_.NotasFiscais.LoadFromFile(
            write(nfeWith("<det><prod><CFOP>5102</CFOP><vProd>99999999999999999999</vProd></prod></det>")));
        ADD_FAILURE() << "no exception";
    } catch (const EACBrNFeException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Valor fora da faixa permitida: vProd = 99999999999999999999"));
    }
    EXPECT_EQ(nfe_.NotasFiscais.Count(), 2);  // the failing document stays, partly read
}

// items-mixed has nine items, indexes 0 to 8, so index 9 is out of range. Item 1 has no CFOP and
// still reads as an empty string.
TEST_F(NFeLoadTest, SetCFOPChangesOnlyTheCFOP) {
    nfe_.NotasFiscais.LoadFromFile(fixture("items-mixed.xml"));
    TProd& prod = nfe_.NotasFiscais.Items(0).NFe.Det.Items(0).Prod;
    prod.setCFOP(QStringLiteral("SEM_CFOP"));
    EXPECT_EQ(prod.CFOP(), QStringLiteral("SEM_CFOP"));
    EXPECT_EQ(prod.vProd.Units(), 100000);
    EXPECT_EQ(prod.vDesc.Units(), 15000);
    EXPECT_EQ(nfe_.NotasFiscais.Items(0).NFe.Det.Items(1).Prod.CFOP(), QString());
    EXPECT_THROW(nfe_.NotasFiscais.Items(0).NFe.Det.Items(9), Exception);
}

// These are the settings of a component that was only constructed, with no file loaded.
TEST(NFeComponent, StoredSettings) {
    const TACBrNFe nfe;
    EXPECT_EQ(nfe.Configuracoes.Geral.SSLLib, libNone);
    EXPECT_EQ(nfe.Configuracoes.Geral.SSLCryptLib, cryNone);
    EXPECT_EQ(nfe.Configuracoes.Geral.SSLHttpLib, httpNone);
    EXPECT_EQ(nfe.Configuracoes.Geral.SSLXmlSignLib, xsNone);
    EXPECT_EQ(nfe.Configuracoes.Geral.FormatoAlerta,
              QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%."));
    EXPECT_TRUE(nfe.Configuracoes.Arquivos.OrdenacaoPath.isEmpty());
    EXPECT_EQ(nfe.Configuracoes.WebServices.UF, QStringLiteral("SP"));
    EXPECT_EQ(nfe.Configuracoes.WebServices.AguardarConsultaRet, 0);
    EXPECT_EQ(nfe.Configuracoes.WebServices.QuebradeLinha, QStringLiteral("|"));
    EXPECT_EQ(nfe.Configuracoes.RespTec.IdCSRT, 0);
    EXPECT_EQ(nfe.NotasFiscais.Count(), 0);
}

// External entities are never loaded and declared entities never expanded.
TEST_F(NFeLoadTest, ExternalAndExpandingEntitiesAreNotFollowed) {
    // If the SYSTEM entity were loaded, the CFOP would read 6102. The test accepts either a
    // refusal that leaves the list empty, or a document whose CFOP is empty and whose vProd is 0,
    // meaning the reference was dropped.
    const QString secret = dir_.filePath(QStringLiteral("secret.txt"));
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("6102");
    }
    const QByteArray url = QUrl::fromLocalFile(secret).toEncoded();
    try {
        nfe_.NotasFiscais.LoadFromFile(write(
            nfeWith("<det><prod><CFOP>&xxe;</CFOP><vProd>&xxe;</vProd></prod></det>",
                    "<!DOCTYPE NFe [<!ENTITY xxe SYSTEM \"" + url + "\">]>")));
        expectModel(nfe_.NotasFiscais, {{{"", 0}}}, "external entity");
    } catch (const EACBrXmlException&) {
        EXPECT_EQ(nfe_.NotasFiscais.Count(), 0);
    }

    // l0 is 16 characters, and each of l1 to l9 holds ten references to the level below, so fully
    // expanding l9 would give 16 × 10^9 characters. A CFOP under 100 characters shows it was not
    // expanded.
    QByteArray laughs = "<!DOCTYPE NFe [<!ENTITY l0 \"5102510251025102\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + QByteArray::number(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    nfe_.NotasFiscais.Clear();
    try {
        nfe_.NotasFiscais.LoadFromFile(
            write(nfeWith("<det><prod><CFOP>&l9;</CFOP><vProd>1</vProd></prod></det>", laughs)));
        ASSERT_EQ(nfe_.NotasFiscais.Count(), 1);
        EXPECT_LT(nfe_.NotasFiscais.Items(0).NFe.Det.Items(0).Prod.CFOP().size(), 100);
    } catch (const EACBrXmlException&) {
        EXPECT_EQ(nfe_.NotasFiscais.Count(), 0);
    }
}
