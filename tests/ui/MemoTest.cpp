#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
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
            ASSERT_EQ(memo.Lines().IsEmpty(), reference.Count() == 0) << name << ", step " << i;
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
        EXPECT_EQ(memo.Lines().IsEmpty(), c.lines == 0) << c.what;
        EXPECT_EQ(memo.Lines().Count(), c.lines) << c.what;
        EXPECT_EQ(Saved(memo.Lines()), c.file) << c.what;
        EXPECT_EQ(memo.Text().toLatin1(), c.file) << c.what;
    }
}

// A text set while the memo is off screen is counted and saved before its
// lines are split; every paragraph break counts as the split makes it.
TEST(Memo, WholeTextCountsAndSavesAsItsSplitLines) {
    const QString text = QStringLiteral("a") + QChar(0x2029) + QStringLiteral("b\r\nc\rd") + QChar(0xFDD0) +
                         QStringLiteral("\n") + QChar(0xFDD1) + QStringLiteral("e");
    TMemo whole, split;
    whole.setText(text);
    split.setText(text);
    const QStringList lines = LinesOf(split.Lines());  // split first
    EXPECT_EQ(whole.Lines().Count(), lines.size());
    EXPECT_EQ(Saved(whole.Lines()), Saved(split.Lines()));
    EXPECT_EQ(whole.Text(), lines.join(QStringLiteral("\r\n")));
    EXPECT_EQ(LinesOf(whole.Lines()), lines);
    EXPECT_EQ(lines, (QStringList{"a", "b", "c", "d", "", "", "e"}));

    // Characters outside Latin-1 (one code unit, or a pair) are saved as '?'
    // each, whether the text was split or not.
    const QString wide = QStringLiteral("\u20AC\n") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\xFF\r\n");
    TMemo wholeWide, splitWide;
    wholeWide.setText(wide);
    splitWide.setText(wide);
    LinesOf(splitWide.Lines());
    EXPECT_EQ(Saved(wholeWide.Lines()), QByteArray("?\r\n??\xFF\r\n"));
    EXPECT_EQ(Saved(splitWide.Lines()), Saved(wholeWide.Lines()));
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

// The memo keeps its lines apart from the document it displays and brings the
// document up to date only when the text is needed on screen. These tests
// check what the user sees and types against what the lines hold.

// What the memo's document holds, read past the memo (QPlainTextEdit's own
// member), as the editor paints it.
QString Displayed(TMemo& memo) { return memo.document()->toPlainText(); }

// The memo's viewport as painted, next to a plain editor of the same size
// and font given the same text: the two pictures must match.
void ExpectPaintedAs(TMemo& memo, const QString& text, const char* what) {
    QPlainTextEdit reference;
    reference.setFont(memo.font());
    reference.setLineWrapMode(memo.lineWrapMode());
    reference.resize(memo.size());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference)) << what;
    const QImage blank = reference.viewport()->grab().toImage();
    reference.setPlainText(text);
    const QImage painted = memo.viewport()->grab().toImage();
    EXPECT_EQ(painted, reference.viewport()->grab().toImage()) << what;
    if (!text.isEmpty()) {
        EXPECT_NE(painted, blank) << what << ": the text is drawn";
    }
}

TEST(MemoOnScreen, TextSetWhileHiddenShowsOnceShown) {
    struct Case {
        const char* what;
        std::function<void(TMemo&)> fill;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"setText", [](TMemo& m) { m.setText("<CFe>\r\n<infCFe/>\r\n</CFe>"); }, "<CFe>\n<infCFe/>\n</CFe>"},
        {"lines added", [](TMemo& m) { m.Lines().Add("Quantidade: 2"); m.Lines().Add("123-ACME"); },
         "Quantidade: 2\n123-ACME"},
        {"lines set as a text", [](TMemo& m) { m.Lines().setText("a\rb\n\nc\r\n"); }, "a\nb\n\nc"},
        {"inserted, replaced and deleted",
         [](TMemo& m) {
             m.setText("1\r\n2\r\n3");
             m.Lines().Insert(0, "0");
             m.Lines().setString(2, "two");
             m.Lines().Delete(3);
         },
         "0\n1\ntwo"},
        {"cleared after a text", [](TMemo& m) { m.setText("gone"); m.Lines().Clear(); }, ""},
    };
    for (const Case& c : cases) {
        TMemo memo;
        memo.resize(320, 120);
        c.fill(memo);
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo)) << c.what;
        EXPECT_EQ(Displayed(memo), c.shown) << c.what;
        ExpectPaintedAs(memo, c.shown, c.what);

        // Hidden again, changed, shown again.
        memo.hide();
        memo.Lines().Add("after");
        memo.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo)) << c.what;
        const QString again = c.shown.isEmpty() ? QString("after") : c.shown + "\nafter";
        EXPECT_EQ(Displayed(memo), again) << c.what;
        ExpectPaintedAs(memo, again, c.what);
    }
}

// A memo used as a work buffer sits outside its window's visible area: its
// text is written and saved without ever being laid out, and it still shows
// the right text once the window grows over it.
TEST(MemoOnScreen, MemoOutsideItsWindowShowsItsTextWhenUncovered) {
    QWidget window;
    window.resize(300, 200);
    TMemo memo(&window);
    memo.setGeometry(400, 10, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(memo.isVisible());

    memo.setText(QString::fromLatin1("<?xml version=\"1.0\"?>\r\n<CFe>\xE7</CFe>"));
    memo.Lines().Add("<!-- fim -->");
    QCoreApplication::processEvents();
    EXPECT_TRUE(memo.document()->isEmpty()) << "an unseen memo leaves its display document alone";
    EXPECT_EQ(Saved(memo.Lines()), "<?xml version=\"1.0\"?>\r\n<CFe>\xE7</CFe>\r\n<!-- fim -->");

    window.resize(700, 200);
    window.repaint();
    const QString shown = QString::fromLatin1("<?xml version=\"1.0\"?>\n<CFe>\xE7</CFe>\n<!-- fim -->");
    EXPECT_EQ(Displayed(memo), shown);
    ExpectPaintedAs(memo, shown, "uncovered");
}

TEST(MemoOnScreen, TypedEditsReachTheLines) {
    TMemo memo;
    memo.resize(320, 160);
    memo.setText("abc\r\ndef");  // set while hidden
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.setFocus();

    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Return);
    QTest::keyClicks(&memo, "xyz");
    EXPECT_EQ(LinesOf(memo.Lines()), (QStringList{"abc", "def", "xyz"}));
    EXPECT_EQ(memo.Text(), "abc\r\ndef\r\nxyz");
    EXPECT_EQ(Saved(memo.Lines()), "abc\r\ndef\r\nxyz");

    // The program adds a line after the typing: both are kept, on screen too.
    memo.Lines().Add("tail");
    EXPECT_EQ(Displayed(memo), "abc\ndef\nxyz\ntail");
    QTest::keyClick(&memo, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&memo, Qt::Key_Delete);
    EXPECT_EQ(LinesOf(memo.Lines()), (QStringList{"bc", "def", "xyz", "tail"}));

    // Typing into a memo whose text was replaced while it was hidden edits
    // the new text, not what was shown before.
    memo.hide();
    memo.setText("new");
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.setFocus();
    QTest::keyClick(&memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&memo, "!");
    EXPECT_EQ(LinesOf(memo.Lines()), QStringList{"new!"});
}

// Every change to the lines of a shown memo is on screen at once, and the
// lines read the same whether the memo is shown or not.
TEST(MemoOnScreen, LineChangesWhileShownAppearOnScreen) {
    using Step = std::function<void(TStrings&)>;
    const std::vector<std::pair<const char*, std::vector<Step>>> sequences = {
        {"adds from empty", {[](TStrings& s) { s.Add(""); }, [](TStrings& s) { s.Add("b"); },
                             [](TStrings& s) { s.Insert(0, "a"); }}},
        {"edits in the middle",
         {[](TStrings& s) { s.setText("1\r\n2\r\n3\r\n4"); }, [](TStrings& s) { s.setString(1, "dois"); },
          [](TStrings& s) { s.Delete(2); }, [](TStrings& s) { s.Delete(2); }, [](TStrings& s) { s.Insert(1, ""); },
          [](TStrings& s) { s.setString(0, ""); }}},
        {"down to nothing and back",
         {[](TStrings& s) { s.Add("x"); }, [](TStrings& s) { s.Delete(0); }, [](TStrings& s) { s.Add("y"); },
          [](TStrings& s) { s.Clear(); }, [](TStrings& s) { s.Add(""); }}},
        // A line holding a paragraph break is as many lines as the display
        // makes of it.
        {"lines holding breaks",
         {[](TStrings& s) { s.Add("a\nb"); }, [](TStrings& s) { s.Insert(0, QString("p") + QChar(0x2029) + "q"); },
          [](TStrings& s) { s.setString(1, "c\r\nd\re"); }, [](TStrings& s) { s.Add(QString("f") + QChar(0xFDD0)); },
          [](TStrings& s) { s.Add(QString("keeps") + QChar(0x2028) + QChar(0xA0) + "\t"); }}},
        {"bracketed fill",
         {[](TStrings& s) { s.BeginUpdate(); }, [](TStrings& s) { s.Clear(); }, [](TStrings& s) { s.Add("a"); },
          [](TStrings& s) { s.Add("b"); }, [](TStrings& s) { s.EndUpdate(); }}},
    };
    for (const auto& [name, steps] : sequences) {
        TMemo hidden;
        TMemo shown;
        shown.resize(320, 200);
        shown.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown)) << name;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i](hidden.Lines());
            steps[i](shown.Lines());
            const QStringList lines = LinesOf(shown.Lines());
            ASSERT_EQ(LinesOf(hidden.Lines()), lines) << name << ", step " << i;
            ASSERT_EQ(shown.document()->blockCount(), std::max<int>(1, lines.size())) << name << ", step " << i;
            for (int b = 0; b < lines.size(); ++b)
                ASSERT_EQ(shown.document()->findBlockByNumber(b).text(), lines.at(b)) << name << ", step " << i;
        }
        ExpectPaintedAs(shown, LinesOf(shown.Lines()).join('\n'), name);
    }
}

TEST(MemoOnScreen, LinesAddedWhileShownKeepTheUsersCursor) {
    TMemo memo;
    memo.resize(320, 160);
    memo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&memo));
    memo.setText("first\r\nsecond");
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(3);
    memo.setTextCursor(cursor);
    memo.Lines().Add("third");
    memo.Lines().Insert(2, "between");
    memo.Lines().setString(1, "2nd");
    EXPECT_EQ(memo.textCursor().position(), 3);
    EXPECT_EQ(Displayed(memo), "first\n2nd\nbetween\nthird");
}

// Qt's own text members still see and change the memo's text when its lines
// changed while it was hidden.
TEST(MemoOnScreen, EditorMembersSeeLinesChangedWhileHidden) {
    struct Case {
        const char* what;
        std::function<void(TMemo&)> act;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        {"appendPlainText", [](TMemo& m) { m.appendPlainText("c"); }, {"a", "b", "c"}},
        {"insertPlainText at the start", [](TMemo& m) { m.insertPlainText(">"); }, {">a", "b"}},
        {"setPlainText through the base class",
         [](TMemo& m) { static_cast<QPlainTextEdit&>(m).setPlainText("x\ny"); }, {"x", "y"}},
        {"clear through the base class", [](TMemo& m) { static_cast<QPlainTextEdit&>(m).clear(); }, {}},
        {"setPlainText of nothing", [](TMemo& m) { m.setPlainText(""); }, {}},
    };
    for (const Case& c : cases) {
        TMemo memo;
        memo.setPlainText("shown before");
        memo.Lines().Clear();
        memo.Lines().Add("a");
        memo.Lines().Add("b");
        EXPECT_EQ(memo.toPlainText(), "a\nb") << c.what;
        memo.Lines().Delete(1);
        memo.Lines().Add("b");  // changed again after being read
        // Read past the memo, the text is not yet there, but never outdated.
        EXPECT_EQ(static_cast<QPlainTextEdit&>(memo).toPlainText(), "") << c.what;
        c.act(memo);
        EXPECT_EQ(LinesOf(memo.Lines()), c.lines) << c.what;
        EXPECT_EQ(memo.toPlainText(), c.lines.join('\n')) << c.what;
    }
}

}  // namespace
