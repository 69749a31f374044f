// The streamed reading of NF-e texts against the reading from the document
// tree: over every fixture and a table of texts that stress the structure
// (nesting, repeated and missing groups, namespaces, comments, CDATA, entity
// and character references, failures half-way), both must leave the same
// documents in the list and raise the same failure. So must the reading done
// along another reader's parse of the text (the CF-e reading of a file).
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include "ACBrNFeExceptions.h"
#include "NFeStreamReading.h"
#include "NFeXmlReader.h"
#include "SysUtils.h"
#include "TNotasFiscais.h"
#include "XmlElementValues.h"

namespace {

// The list as text, then the failure raised, if any.
using Read = std::function<void(const QByteArray&, const QString&, TNotasFiscais&)>;

// Runs one reading into a fresh list and catches XML and NF-e failures under different prefixes,
// so two readings that fail in different ways never compare equal. Any other exception leaves this
// function and fails the test. Documents read before a failure stay in the text, so a failure
// half-way must leave the same partial list in both readings.
std::string Outcome(const Read& read, const QByteArray& bytes) {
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
        // Each document is written as [ID|Versao|isNull], so a reading that leaves ID null and one
        // that sets it to an empty string give different text.
        out += "[" + nfe.infNFe.ID.toStdString() + "|" + nfe.infNFe.Versao.toStdString() + "|" +
               std::to_string(nfe.infNFe.ID.isNull()) + "]";
        for (int i = 0; i < nfe.Det.Count(); ++i) {
            const TProd& p = nfe.Det.Items(i).Prod;
            // Amounts are compared in Currency units, not as formatted text, so any difference in
            // rounding shows.
            out += " (" + p.CFOP().toStdString() + " " + std::to_string(p.vProd.Units()) + " " +
                   std::to_string(p.vDesc.Units()) + " " + std::to_string(p.vFrete.Units()) + " " +
                   std::to_string(p.vSeg.Units()) + " " + std::to_string(p.vOutro.Units()) + ")";
        }
        out += ";";
    }
    // The failure text follows a space, so a failure with an empty list still gives a string that
    // can be compared.
    return out + " " + failure;
}

// The tags the CF-e reading takes; its parse is the one the NF-e reading goes along.
const QStringList kCfeTags = {"nserieSAT", "nCFe", "dEmi", "vCFe", "CFOP", "vItem", "cMP", "vMP", "vTroco"};

// The CF-e reading's values as text, or its failure.
std::string CfeValues(const QByteArray& bytes, XmlStreamCompanion* companion) {
    // Only the tags in kCfeTags are collected.
    XmlElementValues values(kCfeTags);
    try {
        // ReadStream returns false when the text can only be read from a tree. That case is
        // reported as "needs tree", so it differs from an empty result.
        if (!values.ReadStream(bytes, companion)) return "needs tree";
    } catch (const Exception& e) {
        return "error: " + e.Message().toStdString();
    }
    std::string out;
    for (const QString& tag : kCfeTags) {
        out += tag.toStdString() + ":";
        // A missing value prints as "-" and an empty one as "[]", so the two stay apart.
        for (const auto& value : values.Of(tag)) out += value ? "[" + value->toStdString() + "]" : "-";
    }
    return out;
}

// Order matters here. The CF-e reading parses the text first, with the NF-e reading as its
// companion, and its values are thrown away. Only then does ReadDocuments get the same companion,
// so the NF-e reading runs along a parse that has already happened.
void ReadAlong(const QByteArray& bytes, const QString& sourceName, TNotasFiscais& list) {
    NFeStreamReading reading;
    CfeValues(bytes, &reading);
    NFeXmlReader::ReadDocuments(bytes, sourceName, list, &reading);
}

void ExpectSameReading(const QByteArray& bytes, const std::string& label) {
    // The reading from the document tree is the reference that the other two readings must match
    // exactly, failure included.
    const std::string fromTree = Outcome(&NFeXmlReader::ReadDocumentsFromTree, bytes);
    // The lambda calls the three-argument form with no companion, which a plain pointer to
    // ReadDocuments could not select.
    EXPECT_EQ(Outcome([](auto&... a) { NFeXmlReader::ReadDocuments(a...); }, bytes), fromTree) << label;
    EXPECT_EQ(Outcome(&ReadAlong, bytes), fromTree) << label;
    // The reader whose parse it goes along reads as it does alone.
    NFeStreamReading reading;
    // Running as a companion must not change any value the CF-e reading collects.
    EXPECT_EQ(CfeValues(bytes, &reading), CfeValues(bytes, nullptr)) << label;
}

// Wraps the body in an NFe element in the portal namespace and an infNFe element with the given
// attributes.
QByteArray Nfe(const QByteArray& infAttributes, const QByteArray& body) {
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe " + infAttributes + ">" + body +
           "</infNFe></NFe>";
}

const QByteArray kIds = "Id=\"NFe1\" versao=\"4.00\"";

}  // namespace

TEST(NFeStreamRead, FixturesReadAsFromTheTree) {
    // QZT_NFE_DATA is a directory path fixed at build time.
    const QDir dir(QStringLiteral(QZT_NFE_DATA));
    const QStringList files = dir.entryList(QDir::Files);
    // This guards against a wrong path that finds no files and lets the loop pass without checking
    // anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The file name is the label, so a mismatch names the fixture.
        ExpectSameReading(f.readAll(), name.toStdString());
    }
}

TEST(NFeStreamRead, StructuresReadAsFromTheTree) {
    // One item whose five amounts are all different, so a value landing in the wrong field shows.
    const QByteArray item = "<det nItem=\"1\"><prod><CFOP>5102</CFOP><vProd>10.50</vProd><vDesc>0.25</vDesc>"
                            "<vFrete>1</vFrete><vSeg>2</vSeg><vOutro>3</vOutro></prod></det>";
    // Each text bends one rule. Some nest or repeat groups, or leave them out. Some split
    // character data with comments, CDATA or child elements. Some use entity and character
    // references in text and attributes, prefixed names, or empty and absent attributes. Others
    // hold amounts out of range, or break the text before or after a complete document.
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
    // Texts are labelled by their index, since the texts themselves are long.
    for (size_t i = 0; i < texts.size(); ++i) ExpectSameReading(texts[i], "text " + std::to_string(i));
}

namespace {
// The closing-tag rule read plainly: every "</", its name up to ">", "<" or a
// blank, the part after the last ":", then blanks and ">".
bool ClosingNFeTagPlainly(const QByteArray& bytes) {
    // Each search starts one byte after the previous "</", so every occurrence is checked.
    for (qsizetype at = bytes.indexOf("</"); at >= 0; at = bytes.indexOf("</", at + 1)) {
        qsizetype end = at + 2;
        // The name stops at '>', '<' or any byte up to ' ', so control bytes count as blanks.
        while (end < bytes.size() && bytes[end] != '>' && bytes[end] != '<' &&
               static_cast<unsigned char>(bytes[end]) > ' ')
            ++end;
        QByteArray name = bytes.mid(at + 2, end - at - 2);
        // lastIndexOf gives -1 when there is no colon, so mid(0) keeps the whole name. For
        // example, "</p:NFe \t>" gives "p:NFe", then "NFe"; the blanks are skipped and '>' is
        // found, so the result is true. "</NFe" at the end of the text is false because nothing
        // follows.
        name = name.mid(name.lastIndexOf(':') + 1);
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) <= ' ') ++end;
        if (name == "NFe" && end < bytes.size() && bytes[end] == '>') return true;
    }
    return false;
}
}  // namespace

// Random texts made of the pieces that matter to the rule.
TEST(NFeStreamRead, ClosingTagFoundAsThePlainRuleFindsIt) {
    // The pieces split "NFe" and mix in prefixes and blanks, so random joins can form names like
    // "N" then "Fe" or "x:NFe".
    const char* const pieces[] = {"<", "</", "/", ">", ":", "NFe", "N", "Fe", "x", " ", "\t\n"};
    // A fixed seed makes every run check the same 20000 texts.
    unsigned seed = 11;
    const auto next = [&seed](unsigned n) {
        // This is a linear congruential step. Only the upper bits are used, because the lower bits
        // of this step repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int found = 0;
    for (int n = 0; n < 20000; ++n) {
        QByteArray text;
        // Each text has 1 to 10 pieces.
        const unsigned length = 1 + next(10);
        for (unsigned i = 0; i < length; ++i) text += pieces[next(std::size(pieces))];
        const bool expected = ClosingNFeTagPlainly(text);
        found += expected;
        // ASSERT stops at the first disagreement and prints the text that caused it.
        ASSERT_EQ(NFeXmlReader::HasClosingNFeTag(text), expected) << text.toStdString();
    }
    // At least one text must contain the tag, or the run would only have tested the false case.
    EXPECT_GT(found, 0);
}

TEST(NFeStreamRead, AReadingAlongStandsOnlyForTheTextItFollowedToTheEnd) {
    const QByteArray text = Nfe(kIds, "<det><prod><CFOP>5102</CFOP><vProd>1.00</vProd></prod></det>");
    struct Case {
        const char* label;
        QByteArray parsed;  // the text the CF-e reading parsed
        QByteArray loaded;  // the text the component then finds in the file
        bool covers;
    };
    const Case cases[] = {
        {"the same text", text, QByteArray(text.constData(), text.size()), true},
        {"a text changed in between", text, QByteArray(text).replace("5102", "5405"), false},
        {"not well-formed", text + "<broken>", text + "<broken>", true},
        {"a text that needs its tree", "<!DOCTYPE NFe [<!ENTITY c \"1\">]>" + text,
         "<!DOCTYPE NFe [<!ENTITY c \"1\">]>" + text, false},
        {"an attribute only the tree resolves", "<NFe><infNFe Id=\"a&amp;b\" versao=\"1\"/></NFe>",
         "<NFe><infNFe Id=\"a&amp;b\" versao=\"1\"/></NFe>", false},
    };
    for (const Case& c : cases) {
        NFeStreamReading reading;
        // A reading that has followed nothing covers no text.
        EXPECT_FALSE(reading.Covers(c.parsed)) << c.label;  // nothing followed yet
        CfeValues(c.parsed, &reading);
        EXPECT_EQ(reading.Covers(c.loaded), c.covers) << c.label;
        // Covered or not, the component reads what the file holds.
        TNotasFiscais along, alone;
        std::string alongFailure, aloneFailure;
        try {
            // With the companion passed, the result must match a reading without one, whether or
            // not the companion covers the text.
            NFeXmlReader::ReadDocuments(c.loaded, QStringLiteral("doc.xml"), along, &reading);
        } catch (const Exception& e) {
            alongFailure = e.Message().toStdString();
        }
        try {
            NFeXmlReader::ReadDocuments(c.loaded, QStringLiteral("doc.xml"), alone);
        } catch (const Exception& e) {
            aloneFailure = e.Message().toStdString();
        }
        EXPECT_EQ(alongFailure, aloneFailure) << c.label;
        // ASSERT rather than EXPECT, so the loops below never index past the shorter list.
        ASSERT_EQ(along.Count(), alone.Count()) << c.label;
        for (int i = 0; i < along.Count(); ++i) {
            const TNFe& a = along.Items(i).NFe;
            const TNFe& b = alone.Items(i).NFe;
            EXPECT_EQ(a.infNFe.ID, b.infNFe.ID) << c.label;
            ASSERT_EQ(a.Det.Count(), b.Det.Count()) << c.label;
            for (int d = 0; d < a.Det.Count(); ++d)
                EXPECT_EQ(a.Det.Items(d).Prod.CFOP(), b.Det.Items(d).Prod.CFOP()) << c.label;
        }
    }
}
