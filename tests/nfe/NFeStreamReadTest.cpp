// The streamed reading of NF-e texts against the reading from the document
// tree: over every fixture and a table of texts that stress the structure
// (nesting, repeated and missing groups, namespaces, comments, CDATA, entity
// and character references, failures half-way), both must leave the same
// documents in the list and raise the same failure.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "ACBrNFeExceptions.h"
#include "NFeXmlReader.h"
#include "TNotasFiscais.h"

namespace {

// The list as text, then the failure raised, if any.
std::string Outcome(void (*read)(const QByteArray&, const QString&, TNotasFiscais&), const QByteArray& bytes) {
    TNotasFiscais list;
    std::string failure;
    try {
        read(bytes, QStringLiteral("doc.xml"), list);
    } catch (const EACBrXmlException& e) {
        failure = "xml error: " + e.Message().toStdString();
    } catch (const EACBrNFeException& e) {
        failure = "nfe error: " + e.Message().toStdString();
    }
    std::string out;
    for (int n = 0; n < list.Count(); ++n) {
        const TNFe& nfe = list.Items(n).NFe;
        out += "[" + nfe.infNFe.ID.toStdString() + "|" + nfe.infNFe.Versao.toStdString() + "|" +
               std::to_string(nfe.infNFe.ID.isNull()) + "]";
        for (int i = 0; i < nfe.Det.Count(); ++i) {
            const TProd& p = nfe.Det.Items(i).Prod;
            out += " (" + p.CFOP().toStdString() + " " + std::to_string(p.vProd.Units()) + " " +
                   std::to_string(p.vDesc.Units()) + " " + std::to_string(p.vFrete.Units()) + " " +
                   std::to_string(p.vSeg.Units()) + " " + std::to_string(p.vOutro.Units()) + ")";
        }
        out += ";";
    }
    return out + " " + failure;
}

void ExpectSameReading(const QByteArray& bytes, const std::string& label) {
    EXPECT_EQ(Outcome(&NFeXmlReader::ReadDocuments, bytes), Outcome(&NFeXmlReader::ReadDocumentsFromTree, bytes))
        << label;
}

QByteArray Nfe(const QByteArray& infAttributes, const QByteArray& body) {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe " + infAttributes + ">" + body +
           "</infNFe></NFe>";
}

const QByteArray kIds = "Id=\"NFe1\" versao=\"4.00\"";

}  // namespace

TEST(NFeStreamRead, FixturesReadAsFromTheTree) {
    const QDir dir(QStringLiteral(QZT_NFE_DATA));
    const QStringList files = dir.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ExpectSameReading(f.readAll(), name.toStdString());
    }
}

TEST(NFeStreamRead, StructuresReadAsFromTheTree) {
    const QByteArray item = "<det nItem=\"1\"><prod><CFOP>5102</CFOP><vProd>10.50</vProd><vDesc>0.25</vDesc>"
                            "<vFrete>1</vFrete><vSeg>2</vSeg><vOutro>3</vOutro></prod></det>";
    const std::vector<QByteArray> texts = {
        Nfe(kIds, item),
        Nfe(kIds, item + item + item),
        "<nfeProc versao=\"4.00\">" + Nfe(kIds, item) + "<protNFe><infProt/></protNFe></nfeProc>",
        "<lote>" + Nfe(kIds, item) + Nfe("Id=\"NFe2\" versao=\"3.10\"", item + item) + "</lote>",
        Nfe(kIds, "<det><prod><CFOP> 5405 </CFOP><vProd>1</vProd><CFOP>9999</CFOP><vProd>7</vProd></prod>"
                  "<prod><CFOP>1111</CFOP></prod></det>"),
        Nfe(kIds, "<det><prod><CFOP>51<!--c-->02</CFOP><vProd><![CDATA[2.]]>5<![CDATA[0]]></vProd></prod></det>"),
        Nfe(kIds, "<det><prod><CFOP>5<b>1</b>02</CFOP><vProd>&#49;&#x30;.0</vProd></prod></det>"),
        Nfe(kIds, "<det><prod><CFOP>&amp;</CFOP><vProd>x</vProd><vDesc/></prod></det>"),
        Nfe(kIds, "<det/><det><other><prod><CFOP>1</CFOP></prod></other></det>"),
        Nfe(kIds, "<x><det><prod><CFOP>1</CFOP></prod></det></x>"),
        Nfe(kIds, "<det><prod><p:CFOP xmlns:p=\"urn:p\">5102</p:CFOP></prod></det>"),
        "<NFe><infNFe Id=\"A\" versao=\"1\"><det><prod><CFOP>1</CFOP></prod></det></infNFe>"
        "<infNFe Id=\"B\" versao=\"2\"><det><prod><CFOP>2</CFOP></prod></det></infNFe></NFe>",
        "<NFe><NFe><infNFe " + kIds + "/></NFe><infNFe Id=\"outer\" versao=\"1\"/></NFe>",
        "<NFe><other/><infNFe " + kIds + "/></NFe>",
        "<NFe xmlns:q=\"urn:q\"><infNFe q:Id=\"ns\" Id=\"plain\" versao=\"1\"/></NFe>",
        "<NFe><infNFe Id=\"a&amp;b\" versao=\"&#52;.00\"/></NFe>",
        "<NFe><infNFe Id=\"\" versao=\"\"/></NFe>",
        Nfe(kIds, item) + "<!--after-->",
        Nfe(kIds, item) + "<NFe><infNFe versao=\"4.00\"/></NFe>",
        "<lote>" + Nfe(kIds, item) + "<NFe><semInf/></NFe>" + Nfe(kIds, item) + "</lote>",
        "<NFe><infNFe Id=\"x\"/></NFe>",
        Nfe(kIds, "<det><prod><CFOP>1</CFOP><vProd>99999999999999999999</vProd></prod></det>" + item),
        Nfe(kIds, item + "<det><prod><CFOP>1</CFOP><vDesc>1e400</vDesc></prod></det>"),
        Nfe(kIds, item) + "<broken>",
        "<lote>" + Nfe(kIds, item) + "<NFe><infNFe></lote>",
        "<!DOCTYPE NFe [<!ENTITY c \"5102\">]>" + Nfe(kIds, "<det><prod><CFOP>&c;</CFOP></prod></det>"),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Nfe("Id=\"\xe7\" versao=\"1\"", item),
        "<NFe><infNFe Id=\"x\" versao=\"1\"><det><prod><CFOP>\r\n5102\t</CFOP></prod></det></infNFe></NFe>",
    };
    for (size_t i = 0; i < texts.size(); ++i) ExpectSameReading(texts[i], "text " + std::to_string(i));
}

namespace {
// The closing-tag rule read plainly: every "</", its name up to ">", "<" or a
// blank, the part after the last ":", then blanks and ">".
bool ClosingNFeTagPlainly(const QByteArray& bytes) {
    for (qsizetype at = bytes.indexOf("</"); at >= 0; at = bytes.indexOf("</", at + 1)) {
        qsizetype end = at + 2;
        while (end < bytes.size() && bytes[end] != '>' && bytes[end] != '<' &&
               static_cast<unsigned char>(bytes[end]) > ' ')
            ++end;
        QByteArray name = bytes.mid(at + 2, end - at - 2);
        name = name.mid(name.lastIndexOf(':') + 1);
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) <= ' ') ++end;
        if (name == "NFe" && end < bytes.size() && bytes[end] == '>') return true;
    }
    return false;
}
}  // namespace

// Random texts made of the pieces that matter to the rule.
TEST(NFeStreamRead, ClosingTagFoundAsThePlainRuleFindsIt) {
    const char* const pieces[] = {"<", "</", "/", ">", ":", "NFe", "N", "Fe", "x", " ", "\t\n"};
    unsigned seed = 11;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int found = 0;
    for (int n = 0; n < 20000; ++n) {
        QByteArray text;
        const unsigned length = 1 + next(10);
        for (unsigned i = 0; i < length; ++i) text += pieces[next(std::size(pieces))];
        const bool expected = ClosingNFeTagPlainly(text);
        found += expected;
        ASSERT_EQ(NFeXmlReader::HasClosingNFeTag(text), expected) << text.toStdString();
    }
    EXPECT_GT(found, 0);
}
