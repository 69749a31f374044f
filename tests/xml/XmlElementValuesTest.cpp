// The streaming read of element values against the document tree it stands
// in for: over texts with every kind of first child, entities, namespaces,
// nesting and encodings, both must give the same values, and the same failure.
#include "XmlElementValues.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TXMLDocument.h"

namespace {

// The two element names every XmlElementValues in these tests is built with; Describe prints only
// these, so values of any other element never enter a comparison.
const QStringList kNames = {QStringLiteral("t"), QStringLiteral("x")};

void PrintValues(const XmlElementValues& values, std::ostream& out) {
    for (const QString& name : kNames) {
        out << name.toStdString() << ":";
        for (const auto& v : values.Of(name))
            out << " " << (v ? (v->isNull() ? std::string("<null>") : '"' + v->toStdString() + '"') : "<none>");
        out << ";";
    }
}

std::string Describe(const XmlElementValues& values) {
    std::ostringstream out;
    PrintValues(values, out);
    return out.str();
}

class ElementValuesTest : public ::testing::Test {
protected:
    // The values the tree gives, or the parse failure's message.
    std::string fromTree(const QByteArray& bytes) {
        // Each call writes to a new file numbered by count_, so documents within one test never
        // overwrite each other; the files live in dir_ and go when the fixture is destroyed.
        const QString path = dir_.filePath(QStringLiteral("doc%1.xml").arg(++count_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TXMLDocument doc;
        doc.setFileName(path);
        try {
            // Activating the document parses the file. A parse failure becomes "error: " plus its
            // message, the same shape fromStream gives, so failures compare equal only when both
            // messages match.
            doc.setActive(true);
        } catch (const EDOMParseError& e) {
            return "error: " + e.Message().toStdString();
        }
        XmlElementValues values(kNames);
        values.ReadTree(doc);
        return Describe(values);
    }

    // streamed says whether ReadStream took the text. False means the stream declined it and left
    // it to the tree. A throw counts as streamed, because the stream reached a verdict.
    std::string fromStream(const QByteArray& bytes, bool& streamed) {
        XmlElementValues values(kNames);
        try {
            streamed = values.ReadStream(bytes);
        } catch (const EDOMParseError& e) {
            streamed = true;
            return "error: " + e.Message().toStdString();
        }
        return Describe(values);
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

}  // namespace

TEST_F(ElementValuesTest, StreamGivesWhatTheTreeGives) {
    // A 5000-byte run used below for long CDATA sections and for long text split by an entity.
    const QByteArray longText(5000, 'a');
    const std::vector<QByteArray> texts = {
        "<a><t>1</t><t>2</t><x>3</x></a>",
        "<t/>",
        "<a><t></t><t> </t><t>\r\n</t></a>",
        "<t><!--c-->text</t>",
        "<t><?pi some data?>text</t>",
        "<t><?pi?>text</t>",
        "<t><![CDATA[a<b]]>text</t>",
        "<t><![CDATA[a]]><![CDATA[b]]></t>",
        "<t><![CDATA[]]></t>",
        "<t>text<![CDATA[a]]></t>",
        "<t><![CDATA[a]]>text<![CDATA[b]]></t>",
        "<t><![CDATA[" + longText + "]]><![CDATA[" + longText + "]]></t>",
        "<t>a&amp;b&#65;c&lt;&gt;&quot;&apos;</t>",
        "<t>&amp;first</t>",
        "<t>\n  <x>in</x>out</t>",
        "<t><x>in</x>out</t>",
        "<t><t>inner</t>outer</t>",
        "<p:t xmlns:p=\"urn:p\">prefixed</p:t>",
        "<a xmlns=\"urn:d\"><t>default</t><x/></a>",
        "<t>a\r\nb\rc</t>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xe9\xe7</t>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xc3\xa9</t>",
        "<!--before--><?pi before?><t>x</t><!--after-->",
        "<t>" + longText + "&amp;" + longText + "</t>",
        "<t>a<!--c-->b</t>",
        "<a><T>case</T><t>lower</t></a>",
        "<t>",
        "<t></x>",
        "<t>&undefined;</t>",
        "",
        "not xml",
        "<a><t>1</t></a><b/>",
        "\xef\xbb\xbf<t>bom</t>",
    };
    for (const QByteArray& text : texts) {
        bool streamed = false;
        const std::string stream = fromStream(text, streamed);
        if (!streamed) continue;  // left to the tree: nothing to compare
        // On a mismatch the message shows the first 80 bytes of the text that differed.
        EXPECT_EQ(stream, fromTree(text)) << text.left(80).toStdString();
    }
}

TEST_F(ElementValuesTest, DocumentTypesAndEmptyTextsAreLeftToTheTree) {
    for (const QByteArray& text : {QByteArray("<!DOCTYPE t [<!ENTITY e \"expanded\">]><t>&e;</t>"),
                                   QByteArray("<!DOCTYPE t><t>x</t>"), QByteArray()}) {
        // Starts true, so only a declining ReadStream can make the expectation pass.
        bool streamed = true;
        fromStream(text, streamed);
        EXPECT_FALSE(streamed) << text.toStdString();
    }
}

TEST_F(ElementValuesTest, NamesNotAskedForHaveNoElements) {
    XmlElementValues values(kNames);
    ASSERT_TRUE(values.ReadStream("<y>1</y>"));
    // "y" is not among kNames, so nothing is kept for it. t is empty because this document has no
    // t element.
    EXPECT_TRUE(values.Of(QStringLiteral("y")).empty());
    EXPECT_TRUE(values.Of(QStringLiteral("t")).empty());
}
