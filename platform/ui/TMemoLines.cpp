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

// Lines of `text` split at CR LF, a lone CR or a lone LF; a break at the very
// end does not start another line.
QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n')) ++end;
        lines.append(text.mid(start, end - start));
        if (end < n) {
            const bool cr = text.at(end) == QLatin1Char('\r');
            ++end;
            if (cr && end < n && text.at(end) == QLatin1Char('\n')) ++end;
        }
        start = end;
    }
    return lines;
}
}  // namespace

TMemoLines::TMemoLines(QPlainTextEdit& editor) : editor_(editor) {
    watch_ = QObject::connect(editor_.document(), &QTextDocument::contentsChanged, [this] {
        if (!editing_) oneEmptyLine_ = false;
    });
}

TMemoLines::~TMemoLines() { QObject::disconnect(watch_); }

QTextDocument& TMemoLines::Document() const { return *editor_.document(); }

bool TMemoLines::DocumentEmpty() const { return Document().isEmpty(); }

int TMemoLines::Count() const {
    if (DocumentEmpty()) return oneEmptyLine_ ? 1 : 0;
    return Document().blockCount();
}

QString TMemoLines::Strings(int index) const {
    CheckIndex(index, Count());
    if (DocumentEmpty()) return QString();
    return Document().findBlockByNumber(index).text();
}

void TMemoLines::setString(int index, const QString& line) {
    const int count = Count();
    CheckIndex(index, count);
    EditScope scope(editing_);
    QTextCursor cursor(&Document());
    if (!DocumentEmpty()) {
        const QTextBlock block = Document().findBlockByNumber(index);
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    }
    cursor.insertText(line);
    SettleEmptyLine(count);
}

void TMemoLines::Insert(int index, const QString& line) {
    const int count = Count();
    CheckIndex(index, count + 1);
    EditScope scope(editing_);
    QTextCursor cursor(&Document());
    if (count == 0) {
        cursor.insertText(line);
    } else if (index < count) {
        cursor.setPosition(DocumentEmpty() ? 0 : Document().findBlockByNumber(index).position());
        cursor.insertText(line + QLatin1Char('\n'));
    } else {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QLatin1Char('\n') + line);
    }
    SettleEmptyLine(count + 1);
}

void TMemoLines::Delete(int index) {
    const int count = Count();
    CheckIndex(index, count);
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
    SettleEmptyLine(count - 1);
}

void TMemoLines::Clear() {
    EditScope scope(editing_);
    QTextCursor cursor(&Document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    oneEmptyLine_ = false;
}

void TMemoLines::setText(const QString& text) { Assign(SplitLines(text)); }

void TMemoLines::Assign(const QStringList& lines) {
    EditScope scope(editing_);
    editor_.setPlainText(lines.join(QLatin1Char('\n')));
    oneEmptyLine_ = lines.size() == 1 && lines.front().isEmpty();
}

QString TMemoLines::JoinedText() const {
    QString text;
    for (QTextBlock block = Document().begin(); block.isValid(); block = block.next()) {
        if (block != Document().begin()) text += QLatin1String("\r\n");
        text += block.text();
    }
    return text;
}

void TMemoLines::SetUpdateState(bool updating) { editor_.setUpdatesEnabled(!updating); }

void TMemoLines::SettleEmptyLine(int expectedCount) {
    oneEmptyLine_ = DocumentEmpty() && expectedCount == 1;
}
