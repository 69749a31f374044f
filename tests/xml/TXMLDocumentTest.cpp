#include "TXMLDocument.h"

#include <QFile>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class XmlDocumentTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Switches the document off, points it at a new file and switches it on,
    // as the CF-e reading does.
    void load(const QByteArray& bytes) {
        doc_.setActive(false);
        doc_.setFileName(write(QStringLiteral("doc%1.xml").arg(++count_), bytes));
        doc_.setActive(true);
    }

    // Value of the first child of every element named `name`, in order.
    QStringList texts(const QString& name) {
        QStringList out;
        const TDOMNodeList list = doc_.getElementsByTagName(name);
        for (int i = 0; i < list.length(); ++i) out << list.item(i).childNodes().item(0).nodeValue();
        return out;
    }

    QTemporaryDir dir_;
    TXMLDocument doc_;
    int count_ = 0;
};
}  // namespace

TEST_F(XmlDocumentTest, ElementsByLocalNameInDocumentOrderWhateverTheNamespace) {
    load(R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" xmlns:x="urn:x">
  <det><prod><CFOP>5102</CFOP></prod></det>
  <x:CFOP>5405</x:CFOP>
  <outer><CFOP>5929</CFOP><CFOP/><cfop>lower</cfop></outer>
  <CFOP><![CDATA[6102]]></CFOP>
</nfeProc>)");
    const TDOMNodeList list = doc_.getElementsByTagName(QStringLiteral("CFOP"));
    ASSERT_EQ(list.length(), 5);
    EXPECT_EQ(list.item(1).nodeName(), QStringLiteral("x:CFOP"));
    EXPECT_EQ(list.item(1).localName(), QStringLiteral("CFOP"));
    EXPECT_EQ(list.item(0).childNodes().item(0).nodeValue(), QStringLiteral("5102"));
    EXPECT_EQ(list.item(1).childNodes().item(0).nodeValue(), QStringLiteral("5405"));
    EXPECT_EQ(list.item(2).childNodes().item(0).nodeValue(), QStringLiteral("5929"));
    EXPECT_EQ(list.item(3).childNodes().length(), 0);
    EXPECT_EQ(list.item(4).childNodes().item(0).nodeType(), TDOMNode::CData);
    EXPECT_EQ(list.item(4).childNodes().item(0).nodeValue(), QStringLiteral("6102"));
    EXPECT_EQ(doc_.getElementsByTagName(QStringLiteral("nfeProc")).length(), 1);  // the root counts
    EXPECT_EQ(doc_.getElementsByTagName(QStringLiteral("x:CFOP")).length(), 0);
    EXPECT_EQ(doc_.getElementsByTagName(QStringLiteral("missing")).length(), 0);
    EXPECT_EQ(doc_.DocumentElement().nodeName(), QStringLiteral("nfeProc"));
}

TEST_F(XmlDocumentTest, NodeValuesAndMissingNodes) {
    load("<CFe><infCFe><ide><nCFe>000123</nCFe><dEmi>20250314</dEmi></ide>"
         "<total><vCFe> 45.90 </vCFe></total><obs>a &amp; b &#231;</obs><empty/>"
         "<mixed><b>x</b>tail</mixed></infCFe></CFe>");
    EXPECT_EQ(texts(QStringLiteral("nCFe")), QStringList{QStringLiteral("000123")});
    EXPECT_EQ(texts(QStringLiteral("vCFe")), QStringList{QStringLiteral(" 45.90 ")});  // as it stands
    EXPECT_EQ(texts(QStringLiteral("obs")), QStringList{QString::fromUtf8("a & b ç")});
    const TDOMNode empty = doc_.getElementsByTagName(QStringLiteral("empty")).item(0);
    EXPECT_TRUE(empty.childNodes().item(0).isNull());
    EXPECT_THROW(empty.childNodes().item(0).nodeValue(), EDOMError);
    EXPECT_TRUE(doc_.getElementsByTagName(QStringLiteral("nCFe")).item(1).isNull());
    EXPECT_TRUE(doc_.getElementsByTagName(QStringLiteral("nCFe")).item(-1).isNull());
    const TDOMNodeList mixed = doc_.getElementsByTagName(QStringLiteral("mixed")).item(0).childNodes();
    ASSERT_EQ(mixed.length(), 2);
    EXPECT_TRUE(mixed.item(0).nodeValue().isNull());  // an element has no value
    EXPECT_EQ(mixed.item(1).nodeValue(), QStringLiteral("tail"));
}

TEST_F(XmlDocumentTest, NodesOutliveTheDocumentBeingSwitchedOffOrReloaded) {
    load("<a><n>first</n></a>");
    const TDOMNodeList old = doc_.getElementsByTagName(QStringLiteral("n"));
    load("<a><n>second</n></a>");
    EXPECT_EQ(old.item(0).childNodes().item(0).nodeValue(), QStringLiteral("first"));
    EXPECT_EQ(texts(QStringLiteral("n")), QStringList{QStringLiteral("second")});
    doc_.setActive(false);
    EXPECT_FALSE(doc_.Active());
    EXPECT_EQ(old.item(0).childNodes().item(0).nodeValue(), QStringLiteral("first"));
    EXPECT_THROW(doc_.getElementsByTagName(QStringLiteral("n")), EXMLDocError);
    EXPECT_THROW(doc_.DocumentElement(), EXMLDocError);
}

TEST_F(XmlDocumentTest, FailuresRaiseAndLeaveTheDocumentOff) {
    struct Case { const char* name; QByteArray bytes; const char* message; };
    const Case cases[] = {
        {"mismatched tags", "<a><b></a>", "Opening and ending tag mismatch"},
        {"two roots", "<a/><b/>", "Extra content at the end of the document"},
        {"empty file", "", "Document is empty"},
        {"truncated", "<a><b>1</b>", "Premature end of data"},
        {"bad encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xff\xfe</a>", "Input is not proper UTF-8"},
        {"undefined entity", "<a>&nope;</a>", "Entity 'nope' not defined"},
    };
    for (const Case& c : cases) {
        doc_.setActive(false);
        doc_.setFileName(write(QStringLiteral("bad.xml"), c.bytes));
        try {
            doc_.setActive(true);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const EDOMParseError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.what();
        }
        EXPECT_FALSE(doc_.Active()) << c.name;
    }
    doc_.setFileName(dir_.filePath(QStringLiteral("absent.xml")));
    EXPECT_THROW(doc_.setActive(true), EXMLDocError);
    doc_.setFileName(QString());
    EXPECT_THROW(doc_.setActive(true), EXMLDocError);
}

TEST_F(XmlDocumentTest, LatinOneDeclaredDocumentsAreDecoded) {
    load("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><xNome>Jo\xe3o</xNome></a>");
    EXPECT_EQ(texts(QStringLiteral("xNome")), QStringList{QString::fromUtf8("João")});
}

// External entities and DTDs are never loaded, even from a local file.
TEST_F(XmlDocumentTest, ExternalEntitiesAndDtdsAreNotLoaded) {
    const QString secret = write(QStringLiteral("secret.txt"), "TOP-SECRET");
    const QString dtd = write(QStringLiteral("evil.dtd"), "<!ENTITY leak \"FROM-DTD\">");
    const QByteArray secretUrl = QUrl::fromLocalFile(secret).toEncoded();
    const QByteArray dtdUrl = QUrl::fromLocalFile(dtd).toEncoded();

    load("<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY xxe SYSTEM \"" + secretUrl + "\">]><a><v>&xxe;</v></a>");
    const TDOMNodeList children = doc_.getElementsByTagName(QStringLiteral("v")).item(0).childNodes();
    for (int i = 0; i < children.length(); ++i) {
        EXPECT_FALSE(children.item(i).nodeValue().contains(QLatin1String("TOP-SECRET")));
        EXPECT_EQ(children.item(i).childNodes().length(), 0);
    }

    // An external DTD that would define the entity is not read, so the
    // reference stays undefined: well-formedness then fails or the entity
    // stays unexpanded, never "FROM-DTD".
    doc_.setActive(false);
    doc_.setFileName(write(QStringLiteral("ext.xml"),
                           "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"" + dtdUrl + "\"><a><v>&leak;</v></a>"));
    try {
        doc_.setActive(true);
        const TDOMNodeList v = doc_.getElementsByTagName(QStringLiteral("v")).item(0).childNodes();
        for (int i = 0; i < v.length(); ++i)
            EXPECT_FALSE(v.item(i).nodeValue().contains(QLatin1String("FROM-DTD")));
    } catch (const EDOMParseError&) {
    }
}

TEST_F(XmlDocumentTest, EntityExpansionStaysBounded) {
    QByteArray dtd = "<!DOCTYPE lolz [<!ENTITY lol0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int k = 0; k < 10; ++k) dtd += "&lol" + QByteArray::number(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]>";
    doc_.setActive(false);
    doc_.setFileName(write(QStringLiteral("lol.xml"), dtd + "<a><v>&lol9;</v><w a=\"&lol9;\"/></a>"));
    try {
        doc_.setActive(true);
        const TDOMNodeList v = doc_.getElementsByTagName(QStringLiteral("v")).item(0).childNodes();
        qsizetype total = 0;
        for (int i = 0; i < v.length(); ++i) total += v.item(i).nodeValue().size();
        EXPECT_LT(total, 1000);
    } catch (const EDOMParseError&) {
        // refusing the document is the other acceptable outcome
    }
}
