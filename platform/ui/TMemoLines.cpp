#include "TMemoLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// Marks the adapter's own edits so that the change watch ignores them.
class EditScope {
public:
    explicit EditScope(bool& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~EditScope() { flag_ = previous_; }

private:
    bool& flag_;
    bool previous_;
};

// The characters at which a text document starts a new paragraph: CR, LF,
// U+2029 and the frame marks U+FDD0 and U+FDD1.
inline bool IsParagraphBreak(char16_t c) {
    if (c > u'\r' && c < 0x2029) return false;  // nearly every character: one test
    return c == u'\r' || c == u'\n' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1;
}

// Appends the paragraphs a text document makes of `line`: it is split at every
// paragraph break (CR LF counting as one), and a break at the end leaves an
// empty last paragraph.
void AppendParagraphs(QStringList& out, const QString& line) {
    const char16_t* const text = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    qsizetype end = 0;
    while (end < n && !IsParagraphBreak(text[end])) ++end;
    if (end == n) {
        out.append(line);  // the usual case: shared, not copied
        return;
    }
    qsizetype start = 0;
    for (;;) {
        out.append(line.mid(start, end - start));
        if (end == n) return;
        if (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        start = ++end;
        while (end < n && !IsParagraphBreak(text[end])) ++end;
    }
}

// The number of paragraphs AppendParagraphs makes of `line`.
int ParagraphCount(const QString& line) {
    const char16_t* const text = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    int count = 1;
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsParagraphBreak(text[i])) continue;
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        ++count;
    }
    return count;
}

// The paragraphs of `line` joined by CR LF, written in one pass into a text
// sized beforehand.
QString ParagraphsJoined(const QString& line) {
    const char16_t* const text = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    qsizetype breaks = 0;  // breaks that are not already a CR LF pair
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsParagraphBreak(text[i])) continue;
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        else
            ++breaks;
    }
    if (breaks == 0) return line;  // nothing to rewrite: the text itself, shared
    QString joined(n + breaks, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(joined.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (!IsParagraphBreak(c)) {
            *out++ = c;
            continue;
        }
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        *out++ = u'\r';
        *out++ = u'\n';
    }
    return joined;
}

QStringList Paragraphs(const QString& line) {
    QStringList paragraphs;
    AppendParagraphs(paragraphs, line);
    return paragraphs;
}
}  // namespace

TMemoLines::TMemoLines(QPlainTextEdit& editor) : editor_(editor) {
    // Any change the adapter did not make itself came from the user or from
    // the editor's own members: the document is then the newer copy.
    watch_ = QObject::connect(&editor_, &QPlainTextEdit::textChanged, &editor_, [this] {
        if (editing_) return;
        linesStale_ = true;
        documentStale_ = false;
    });
}

TMemoLines::~TMemoLines() { QObject::disconnect(watch_); }

QTextDocument& TMemoLines::Document() const { return *editor_.document(); }

QStringList& TMemoLines::Current() const {
    if (wholePending_ && !linesStale_) {
        AppendParagraphs(lines_, whole_);
        DropWhole();
    }
    if (linesStale_) {
        DropWhole();
        lines_.clear();
        if (!Document().isEmpty())
            for (QTextBlock block = Document().begin(); block.isValid(); block = block.next())
                lines_.append(block.text());
        linesStale_ = false;
    }
    return lines_;
}

bool TMemoLines::OnScreen() const { return editor_.isVisible() && !editor_.visibleRegion().isEmpty(); }

void TMemoLines::UpdateDocument() {
    if (!documentStale_) return;
    EditScope scope(editing_);
    editor_.setPlainText(Current().join(QLatin1Char('\n')));
    documentStale_ = false;
}

bool TMemoLines::EditDocumentToo() {
    if (OnScreen()) {
        UpdateDocument();
        return true;
    }
    if (!documentStale_) {
        if (!Document().isEmpty()) {
            EditScope scope(editing_);
            editor_.clear();
        }
        documentStale_ = true;
    }
    return false;
}

void TMemoLines::DropWhole() const {
    whole_.clear();
    wholePending_ = false;
}

int TMemoLines::Count() const {
    if (wholePending_ && !linesStale_) return ParagraphCount(whole_);
    return static_cast<int>(Current().size());
}

bool TMemoLines::IsEmpty() const {
    // A whole text not yet split is at least one line.
    if (wholePending_ && !linesStale_) return false;
    return Current().isEmpty();
}

QString TMemoLines::Strings(int index) const {
    const QStringList& lines = Current();
    CheckIndex(index, static_cast<int>(lines.size()));
    return lines.at(index);
}

void TMemoLines::setString(int index, const QString& line) {
    QStringList& lines = Current();
    CheckIndex(index, static_cast<int>(lines.size()));
    if (EditDocumentToo()) {
        EditScope scope(editing_);
        const QTextBlock block = Document().findBlockByNumber(index);
        QTextCursor cursor(&Document());
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
        cursor.insertText(line);
    }
    const QStringList paragraphs = Paragraphs(line);
    lines.replace(index, paragraphs.front());
    for (qsizetype i = 1; i < paragraphs.size(); ++i) lines.insert(index + i, paragraphs.at(i));
}

void TMemoLines::Insert(int index, const QString& line) {
    QStringList& lines = Current();
    const int count = static_cast<int>(lines.size());
    CheckIndex(index, count + 1);
    if (EditDocumentToo()) {
        // An empty document is no line or one empty line; either way a new
        // first line is inserted at the start.
        EditScope scope(editing_);
        QTextCursor cursor(&Document());
        if (count == 0) {
            cursor.insertText(line);
        } else if (index < count) {
            cursor.setPosition(Document().findBlockByNumber(index).position());
            cursor.insertText(line + QLatin1Char('\n'));
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QLatin1Char('\n') + line);
        }
    }
    const QStringList paragraphs = Paragraphs(line);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) lines.insert(index + i, paragraphs.at(i));
}

void TMemoLines::Delete(int index) {
    QStringList& lines = Current();
    const int count = static_cast<int>(lines.size());
    CheckIndex(index, count);
    if (EditDocumentToo()) {
        EditScope scope(editing_);
        QTextCursor cursor(&Document());
        if (count == 1) {
            cursor.select(QTextCursor::Document);
        } else if (index < count - 1) {
            cursor.setPosition(Document().findBlockByNumber(index).position());
            cursor.setPosition(Document().findBlockByNumber(index + 1).position(), QTextCursor::KeepAnchor);
        } else {
            // The last line goes together with the break before it.
            const QTextBlock previous = Document().findBlockByNumber(index - 1);
            cursor.setPosition(previous.position() + previous.length() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
    }
    lines.removeAt(index);
}

void TMemoLines::Clear() {
    linesStale_ = false;  // whatever the document holds is dropped
    if (EditDocumentToo()) {
        EditScope scope(editing_);
        QTextCursor cursor(&Document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    lines_.clear();
    DropWhole();
}

void TMemoLines::setText(const QString& text) {
    // The string-list rule: CR LF, CR and LF end a line, and a break at the
    // very end does not start another one. Dropping that last break leaves a
    // text whose every break separates two lines, as paragraphs are split.
    if (text.isEmpty()) {
        Assign({});
        return;
    }
    qsizetype length = text.size();
    if (text.endsWith(QLatin1String("\r\n")))
        length -= 2;
    else if (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        length -= 1;
    Assign({length == text.size() ? text : text.left(length)});
}

void TMemoLines::Assign(const QStringList& lines) {
    if (lines.size() == 1 && !OnScreen()) {
        // One text for a memo nobody sees (a work buffer): it is split into
        // lines only when a line is asked for, and saved without splitting.
        linesStale_ = false;
        EditDocumentToo();
        lines_.clear();
        whole_ = lines.front();
        wholePending_ = true;
        return;
    }
    DropWhole();
    QStringList paragraphs;
    paragraphs.reserve(lines.size());
    for (const QString& line : lines) AppendParagraphs(paragraphs, line);
    linesStale_ = false;  // whatever the document holds is replaced
    if (OnScreen()) {
        EditScope scope(editing_);
        editor_.setPlainText(paragraphs.join(QLatin1Char('\n')));
        documentStale_ = false;
    } else {
        EditDocumentToo();
    }
    lines_ = std::move(paragraphs);
}

QString TMemoLines::JoinedText() const {
    if (wholePending_ && !linesStale_) return ParagraphsJoined(whole_);
    return Current().join(QLatin1String("\r\n"));
}

QString TMemoLines::JoinedLines() const { return JoinedText(); }

void TMemoLines::SetUpdateState(bool updating) { editor_.setUpdatesEnabled(!updating); }
