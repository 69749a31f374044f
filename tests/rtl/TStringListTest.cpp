/*
 * Exercises TStringList, a line list with these behaviours. It reports edits through OnChange,
 * batched by nested BeginUpdate/EndUpdate brackets. It splits and joins text with CR LF breaks and
 * parses name=value lines. It reads and writes files one byte per character. The helpers turn a
 * list into a QStringList and files into raw bytes, so each expectation can be written as a plain
 * value. The file tests work inside a QTemporaryDir. The full-disk test needs Linux and either
 * /dev/full or the right to mount a small tmpfs, and it skips otherwise.
 */
#include "TStringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#if defined(__linux__)
#include <sys/mount.h>
#endif

namespace {
// Copies the lines through Count and Strings, so it reads the list only through its public
// interface.
QStringList linesOf(const TStrings& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list.Strings(i);
    return out;
}

// Reads a whole file as raw bytes. A failed open is recorded, but the test continues with an empty
// result.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE inside a void helper returns only from the helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

TEST(StringList, EditingPrimitivesAndBounds) {
    TStringList list;
    EXPECT_EQ(list.Add(QStringLiteral("b")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("d")), 1);
    list.Insert(0, QStringLiteral("a"));
    list.Insert(2, QStringLiteral("c"));
    // Insert accepts any index from 0 to Count inclusive. Count appends, and Count+1 raises, as
    // the checks below show.
    list.Insert(4, QStringLiteral("e"));  // at Count(): appends
    EXPECT_EQ(linesOf(list), (QStringList{"a", "b", "c", "d", "e"}));
    list.setString(1, QStringLiteral("B"));
    list.Delete(4);
    EXPECT_EQ(linesOf(list), (QStringList{"a", "B", "c", "d"}));
    // Reading, writing or deleting at Count or at a negative index raises EStringListError.
    EXPECT_THROW(list.Strings(4), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Delete(4), EStringListError);
    EXPECT_THROW(list.setString(4, QString()), EStringListError);
    EXPECT_THROW(list.Insert(5, QString()), EStringListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOfIsExact) {
    TStringList list;
    list.setText(QStringLiteral("abc\nABC\nabc"));
    // Matching is case-sensitive and covers the whole line: ABC is found at 1 even though abc
    // comes first, and a prefix finds nothing.
    EXPECT_EQ(list.IndexOf(QStringLiteral("ABC")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("abc")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("ab")), -1);
}

TEST(StringList, NamesValuesAndIndexOfName) {
    TStringList list;
    for (const char* line : {"5102=12,5", "noequals", "a=b=c", "=7", "x5405=1", "Ção=2", "ab="})
        list.Add(QString::fromUtf8(line));
    struct Case { int index; const char* name; const char* value; };
    // Each line splits at its first equals sign. a=b=c has name a and value b=c. A line with no
    // sign has an empty name and value, and =7 has an empty name.
    const Case cases[] = {
        {0, "5102", "12,5"}, {1, "", ""}, {2, "a", "b=c"}, {3, "", "7"}, {6, "ab", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.Names(c.index), QString::fromUtf8(c.name)) << c.index;
        EXPECT_EQ(list.ValueFromIndex(c.index), QString::fromUtf8(c.value)) << c.index;
    }
    struct Lookup { const char* name; int index; };
    // IndexOfName ignores case for ASCII letters only: A finds a and X5405 finds x5405, but CÃO
    // does not find Ção. The name must equal the whole part before the first sign, so 510 and a=b
    // find nothing. The empty name finds =7 rather than noequals, even though both have an empty
    // Names.
    const Lookup lookups[] = {
        {"5102", 0}, {"510", -1}, {"noequals", -1}, {"A", 2}, {"a=b", -1}, {"", 3},
        {"X5405", 4}, {"ção", 5}, {"CÃO", -1}, {"AB", 6},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(list.IndexOfName(QString::fromUtf8(l.name)), l.index) << l.name;
}

TEST(StringList, TextJoinsWithFinalBreakAndSetTextSplitsEveryBreakKind) {
    struct Case { const char* text; QStringList lines; };
    // Setting Text replaces the earlier line. It splits at CR LF, lone LF and lone CR, one break
    // each, and a final break adds no empty line. So a\r\n\r\n gives a plus one empty line, and LF
    // followed by CR counts as two breaks.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.Add(QStringLiteral("old"));
        list.setText(QString::fromLatin1(c.text));
        EXPECT_EQ(linesOf(list), c.lines) << c.text;
    }
    TStringList list;
    EXPECT_EQ(list.Text(), QString());
    list.setText(QStringLiteral("a\nb"));
    // Text ends every line with CR LF, the last one included. An empty list gives empty text.
    EXPECT_EQ(list.Text(), QStringLiteral("a\r\nb\r\n"));
    list.setText(QStringLiteral("\n"));
    EXPECT_EQ(list.Text(), QStringLiteral("\r\n"));
}

TEST(StringList, UpdateBracketsNestAndReportOnce) {
    TStringList list;
    int changes = 0;
    // OnChange should fire once per change made outside a bracket, and once per outermost bracket
    // in which something changed.
    list.OnChange = [&] { ++changes; };
    list.Add(QStringLiteral("a"));
    EXPECT_EQ(changes, 1);

    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(QStringLiteral("b"));
    list.Clear();
    list.Add(QStringLiteral("c"));
    list.EndUpdate();
    EXPECT_EQ(changes, 1);  // the inner bracket closing says nothing yet
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    // Matching closes bring the nesting depth back to zero.
    EXPECT_EQ(list.UpdateCount(), 0);

    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(changes, 2);  // nothing changed inside: nothing to report

    list.setText(QStringLiteral("x\ny\nz"));
    EXPECT_EQ(changes, 3);  // one batch, not one call per line

    list.EndUpdate();  // an extra close is ignored
    EXPECT_EQ(list.UpdateCount(), 0);
}

// An owner that only tracks when the outermost bracket opens and closes.
class BracketRecorder : public TStringList {
public:
    // The open and close events, in the order they were received.
    QStringList events;

protected:
    // Records each call, then passes it on so the base class keeps its own bracket handling.
    void SetUpdateState(bool updating) override {
        events << (updating ? QStringLiteral("open") : QStringLiteral("close"));
        TStringList::SetUpdateState(updating);
    }
};

TEST(StringList, OwnerSeesOnlyTheOutermostBracket) {
    BracketRecorder list;
    list.BeginUpdate();
    list.BeginUpdate();
    list.EndUpdate();
    list.EndUpdate();
    // setText opens and closes its own bracket, which gives the second open/close pair.
    list.setText(QStringLiteral("a"));
    EXPECT_EQ(list.events, (QStringList{"open", "close", "open", "close"}));
}

TEST(StringList, SaveToFileWritesLatin1WithoutFinalBreakOrBom) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { QStringList lines; QByteArray bytes; };
    // Lines are joined with CR LF and no break after the last, so a single empty line writes
    // nothing and a followed by an empty line writes a and one CR LF. Each Latin-1 character
    // becomes one byte, and a character outside Latin-1 becomes a question mark.
    const Case cases[] = {
        {{}, QByteArray()},
        {{""}, QByteArray()},
        {{"a"}, "a"},
        {{"a", "b"}, "a\r\nb"},
        {{"a", ""}, "a\r\n"},
        {{QString::fromUtf8("ação €")}, QByteArray("a\xe7\xe3o ?")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a new file name so that no case sees another's output.
        const QString path = dir.filePath(QStringLiteral("out%1.txt").arg(n++));
        TStringList list;
        for (const QString& line : c.lines) list.Add(line);
        list.SaveToFile(path);
        EXPECT_EQ(readBytes(path), c.bytes) << c.lines.join('|').toStdString();
    }
    TStringList list;
    list.Add(QStringLiteral("x"));
    // A path whose folder does not exist makes SaveToFile raise EFileStreamError.
    EXPECT_THROW(list.SaveToFile(dir.filePath(QStringLiteral("missing/dir/out.txt"))), EFileStreamError);
}

// A full disk, made two ways: a name that leads to the always-full device
// (the first write fails), and a small memory file system that fills up in
// the middle of the file (a short write, then the failing one). The message
// names the system's reason and no cut file stays behind.
TEST(StringList, SaveToFileOnAFullDiskNamesTheCauseAndLeavesNoCutFile) {
#if defined(__linux__)
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The system's own text for a full device, which the error message must contain.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    struct Case {
        const char* name;
        std::function<QString()> prepare;  // the path to write, or empty to skip
    };
    const QString small = dir.filePath(QStringLiteral("small"));
    bool mounted = false;
    const Case cases[] = {
        {"link to the full device",
         [&] {
             const QString path = dir.filePath(QStringLiteral("full.XML"));
             // The symlink sends the write to /dev/full, where writes fail for lack of space.
             return QFile::exists(QStringLiteral("/dev/full")) && QFile::link(QStringLiteral("/dev/full"), path)
                        ? path
                        : QString();
         }},
        {"small file system",
         [&] {
             QDir().mkpath(small);
             // Mounts an 8k tmpfs. This needs privileges, and when it fails the case is skipped.
             mounted = ::mount("tmpfs", small.toLocal8Bit().constData(), "tmpfs", 0, "size=8k") == 0;
             return mounted ? small + QStringLiteral("/doc.XML") : QString();
         }},
    };
    TStringList list;
    // Roughly 20000 bytes, more than the 8k file system holds, so that write fails partway
    // through.
    list.Add(QString(20000, QLatin1Char('a')));
    list.Add(QStringLiteral("</end>"));
    int run = 0;
    for (const Case& c : cases) {
        const QString path = c.prepare();
        if (path.isEmpty()) continue;  // not possible here (no device, no right to mount)
        ++run;
        try {
            list.SaveToFile(path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EFileStreamError& e) {
            EXPECT_TRUE(e.Message().contains(reason)) << c.name << ": " << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(QStringLiteral("Unknown error"))) << c.name;
        }
        // A file and a dangling link both count as left behind, so in the device case the link
        // itself must be gone.
        EXPECT_FALSE(QFileInfo(path).exists() || QFileInfo(path).isSymLink()) << c.name << ": the cut file stays";
        // Removing the link must not touch the device it points to.
        EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full"))) << "only the name is removed";
    }
    // MNT_DETACH unmounts lazily, so a mount point that is still busy does not stop the unmount.
    if (mounted) ::umount2(small.toLocal8Bit().constData(), MNT_DETACH);
    // The test skips only when neither case could be set up.
    if (run == 0) GTEST_SKIP() << "no way to fill a disk here";
#else
    GTEST_SKIP() << "needs Linux";
#endif
}

TEST(StringList, LoadFromFileTakesEveryByteAsOneCharacter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("in.txt"));
    // Fifteen bytes: a three-byte prefix, then a CR LF break, a lone LF break and no final break.
    writeBytes(path, QByteArray("\xef\xbb\xbf<a>\xe7\r\n\xff\nlast", 15));
    TStringList list;
    // Loading replaces the list, so this line must be gone afterwards.
    list.Add(QStringLiteral("replaced"));
    list.LoadFromFile(path);
    ASSERT_EQ(list.Count(), 3);
    // The leading bytes stay as characters, each byte mapped to the code point of the same value.
    EXPECT_EQ(list.Strings(0), QString::fromLatin1("\xef\xbb\xbf<a>\xe7"));
    EXPECT_EQ(list.Strings(1), QString(QChar(0xff)));
    EXPECT_EQ(list.Strings(2), QStringLiteral("last"));

    // What was read is written back byte for byte with CR LF breaks.
    const QString copy = dir.filePath(QStringLiteral("copy.txt"));
    list.SaveToFile(copy);
    // Sixteen bytes now: the lone LF became CR LF, and every other byte comes back unchanged.
    EXPECT_EQ(readBytes(copy), QByteArray("\xef\xbb\xbf<a>\xe7\r\n\xff\r\nlast", 16));

    EXPECT_THROW(list.LoadFromFile(dir.filePath(QStringLiteral("absent.txt"))), EFileStreamError);
    EXPECT_EQ(list.Count(), 3);  // a failed load keeps the lines
}
