#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

#include "TMemo.h"
#include "TStringList.h"
#include "UiTestSupport.h"

namespace {

QStringList LinesOf(const TStrings& s) {
    QStringList lines;
    for (int i = 0; i < s.Count(); ++i) lines << s.Strings(i);
    return lines;
}

QByteArray Saved(const TStrings& s) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.XML");
    s.SaveToFile(path);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// The memo's lines must behave exactly like a plain string list: every step
// of each sequence is applied to both and the lines compared after it.
TEST(MemoLines, BehaveLikeAStringList) {
    using Step = std::function<void(TStrings&)>;
    const std::vector<std::pair<const char*, std::vector<Step>>> sequences = {
        {"adds", {[](TStrings& s) { s.Add("a"); }, [](TStrings& s) { s.Add("b"); }, [](TStrings& s) { s.Add(""); }}},
        {"one empty line, then more",
         {[](TStrings& s) { s.Add(""); }, [](TStrings& s) { s.Add("x"); }, [](TStrings& s) { s.Insert(0, ""); }}},
        {"empty line kept after deleting down to it",
         {[](TStrings& s) { s.Add(""); }, [](TStrings& s) { s.Add(""); }, [](TStrings& s) { s.Delete(1); },
          [](TStrings& s) { s.Add("z"); }}},
        {"insert at the front, middle and end",
         {[](TStrings& s) { s.Insert(0, "c"); }, [](TStrings& s) { s.Insert(0, "a"); },
          [](TStrings& s) { s.Insert(1, "b"); }, [](TStrings& s) { s.Insert(3, "d"); }}},
        {"deletes first, middle, last",
         {[](TStrings& s) { s.setText("1\r\n2\r\n3\r\n4\r\n5"); }, [](TStrings& s) { s.Delete(0); },
          [](TStrings& s) { s.Delete(1); }, [](TStrings& s) { s.Delete(2); }, [](TStrings& s) { s.Delete(0); },
          [](TStrings& s) { s.Delete(0); }}},
        {"replace lines",
         {[](TStrings& s) { s.setText("a\nb\nc"); }, [](TStrings& s) { s.setString(1, ""); },
          [](TStrings& s) { s.setString(0, "first"); }, [](TStrings& s) { s.setString(2, "last"); }}},
        {"single line emptied and refilled",
         {[](TStrings& s) { s.Add("only"); }, [](TStrings& s) { s.setString(0, ""); },
          [](TStrings& s) { s.setString(0, "again"); }}},
        {"clear", {[](TStrings& s) { s.Add("a"); }, [](TStrings& s) { s.Clear(); }, [](TStrings& s) { s.Add(""); }}},
        {"text with every kind of break",
         {[](TStrings& s) { s.setText("a\r\nb\rc\nd\r\n"); }, [](TStrings& s) { s.setText("\r\n\r\n"); },
          [](TStrings& s) { s.setText(""); }, [](TStrings& s) { s.setText("x\n\ny"); }}},
        {"bracketed fill",
         {[](TStrings& s) { s.BeginUpdate(); }, [](TStrings& s) { s.Clear(); },
          [](TStrings& s) { s.Add("CFOP 5102: R$ 12,50"); }, [](TStrings& s) { s.Add("CFOP 5405: R$ 1,00"); },
          [](TStrings& s) { s.EndUpdate(); }}},
    };
    for (const auto& [name, steps] : sequences) {
        TMemo memo;
        TStringList reference;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i](reference);
            steps[i](memo.Lines());
            ASSERT_EQ(LinesOf(memo.Lines()), LinesOf(reference)) << name << ", step " << i;
            ASSERT_EQ(memo.Lines().Text(), reference.Text()) << name << ", step " << i;
            ASSERT_EQ(Saved(memo.Lines()), Saved(reference)) << name << ", step " << i;
        }
    }
}

TEST(MemoLines, OutOfRangeIndexesRaise) {
    TMemo memo;
    memo.Lines().Add("a");
    EXPECT_THROW(memo.Lines().Strings(1), EStringListError);
    EXPECT_THROW(memo.Lines().Delete(-1), EStringListError);
    EXPECT_THROW(memo.Lines().setString(1, "x"), EStringListError);
    EXPECT_THROW(memo.Lines().Insert(2, "x"), EStringListError);
    EXPECT_EQ(LinesOf(memo.Lines()), QStringList{"a"});
}

TEST(MemoLines, AreAViewOfWhatTheMemoShows) {
    TMemo memo;
    memo.Lines().Add("Quantidade de empresas: 2");
    memo.Lines().Add("123-ACME");
    EXPECT_EQ(memo.toPlainText(), "Quantidade de empresas: 2\n123-ACME");
    EXPECT_EQ(memo.Text(), "Quantidade de empresas: 2\r\n123-ACME");

    memo.setPlainText("typed\nby the user");
    EXPECT_EQ(LinesOf(memo.Lines()), (QStringList{"typed", "by the user"}));

    // An empty line alone is one line until the user edits the text.
    memo.Lines().Clear();
    memo.Lines().Add("");
    EXPECT_EQ(memo.Lines().Count(), 1);
    memo.show();
    memo.setFocus();
    QTest::keyClicks(&memo, "x");
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.Lines().Count(), 0);
}

TEST(MemoLines, UpdateBracketStopsRepainting) {
    TMemo memo;
    memo.Lines().BeginUpdate();
    memo.Lines().BeginUpdate();
    memo.Lines().Add("a");
    memo.Lines().EndUpdate();
    EXPECT_FALSE(memo.updatesEnabled());
    memo.Lines().EndUpdate();
    EXPECT_TRUE(memo.updatesEnabled());
}

// Text put into the memo and saved through its lines: the written file has
// CR LF for every line break, drops a lone break at the very end and NUL
// characters, keeps a CR LF at the very end, and writes one byte per
// character with nothing in front.
TEST(Memo, TextSavedThroughTheLines) {
    struct Case {
        const char* what;
        QByteArray text;
        QByteArray file;
        int lines;
    };
    const std::vector<Case> cases = {
        {"LF breaks", "a\nb\n", "a\r\nb", 2},
        {"CR LF breaks", "a\r\nb\r\n", "a\r\nb\r\n", 3},
        {"lone CR", "a\rb", "a\r\nb", 2},
        {"lone CR at the end", "a\rb\r", "a\r\nb", 2},
        {"no breaks", "<CFe><infCFe/></CFe>", "<CFe><infCFe/></CFe>", 1},
        {"empty", "", "", 0},
        {"only CR LF", "\r\n", "\r\n", 2},
        {"only LF", "\n", "", 0},
        {"blank lines kept", "a\n\n\nb", "a\r\n\r\n\r\nb", 4},
        {"NUL dropped", QByteArray("a\0b\n\0", 5), "ab", 1},
        {"byte-order mark kept", "\xEF\xBB\xBF<x/>", "\xEF\xBB\xBF<x/>", 1},
        {"bytes above 127", "\xE7\xE3o \xA0 \x80\x9F\xFF", "\xE7\xE3o \xA0 \x80\x9F\xFF", 1},
    };
    for (const Case& c : cases) {
        TMemo memo;
        memo.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(memo.Lines().Count(), c.lines) << c.what;
        EXPECT_EQ(Saved(memo.Lines()), c.file) << c.what;
        EXPECT_EQ(memo.Text().toLatin1(), c.file) << c.what;
    }
}

TEST(Memo, EveryByteComesBackAsStored) {
    QByteArray all;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') all.append(static_cast<char>(b));
    TMemo memo;
    memo.setText(QString::fromLatin1(all));
    EXPECT_EQ(Saved(memo.Lines()), all);
}

TEST(Memo, LoadsLinesFromAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("in.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<a>\r\n<b>\xE7</b>\n</a>\r\n");
    file.close();
    TMemo memo;
    memo.Lines().Add("old");
    memo.Lines().LoadFromFile(path);
    EXPECT_EQ(LinesOf(memo.Lines()), (QStringList{"<a>", QString::fromLatin1("<b>\xE7</b>"), "</a>"}));
    EXPECT_EQ(memo.Lines().Text(), QString::fromLatin1("<a>\r\n<b>\xE7</b>\r\n</a>\r\n"));
    EXPECT_THROW(memo.Lines().LoadFromFile(dir.filePath("missing.xml")), EFileStreamError);
}

TEST(Memo, SavingToAPlaceThatCannotBeWrittenRaises) {
    QTemporaryDir dir;
    TMemo memo;
    memo.setText("x");
    EXPECT_THROW(memo.Lines().SaveToFile(dir.filePath("no/such/folder/f.XML")), EFileStreamError);
}

}  // namespace
