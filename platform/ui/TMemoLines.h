// The lines of a memo as a string list. Routines that fill a string list can
// fill a memo through it.
//
// The lines themselves are the memo's text; the editor's document is a copy
// made for the screen. Laying text out for display is costly (it shapes every
// character), and memos used as work buffers, hidden or placed outside their
// window, never show their text. So a change made while the memo is not on
// screen touches only the lines, and the document is rewritten when the text
// is needed there (the memo is shown, painted, used by the user, or its Qt-side
// text is asked for through TMemo). A change made while the memo is on screen
// is applied to the document too, in place. Text typed by the user, or set
// through the editor's own members, makes the document the newer copy: the
// lines are read back from it on their next use.
//
// One line of the list is one paragraph of the document. A line put in that
// holds a paragraph break (CR LF, CR, LF, U+2029, U+FDD0 or U+FDD1) becomes
// several lines, as the document would split it.
#pragma once

#include <QMetaObject>
#include <QStringList>

#include "TStrings.h"

class QPlainTextEdit;
class QTextDocument;

class TMemoLines : public TStrings {
public:
    explicit TMemoLines(QPlainTextEdit& editor);
    ~TMemoLines() override;

    int Count() const override;
    bool IsEmpty() const override;
    QString Strings(int index) const override;
    void setString(int index, const QString& line) override;
    void Insert(int index, const QString& line) override;
    void Delete(int index) override;
    void Clear() override;
    // Same lines as the string-list rule gives, set in one change.
    void setText(const QString& text) override;

    // Replaces all lines at once.
    void Assign(const QStringList& lines);
    // The lines joined by CR LF, with no break after the last line.
    QString JoinedText() const;
    QString JoinedLines() const override;

    // Whether the memo's text can be seen: the memo is visible and some of it
    // lies inside its window.
    bool OnScreen() const;
    // Brings the editor's document up to date with the lines.
    void UpdateDocument();

protected:
    // An open update bracket stops the memo from repainting.
    void SetUpdateState(bool updating) override;

private:
    QTextDocument& Document() const;
    // The lines, read back from the document first when it is the newer copy.
    QStringList& Current() const;
    // Before a change to the lines: whether to apply it to the document too.
    // Off screen the document is left behind (emptied, so that Qt-side readers
    // and writers that bypass the memo never see outdated lines).
    bool EditDocumentToo();

    void DropWhole() const;

    QPlainTextEdit& editor_;
    mutable QStringList lines_;
    // Set by a whole text given while off screen: the lines are the
    // paragraphs of whole_, not split into lines_ until a line is used.
    mutable QString whole_;
    mutable bool wholePending_ = false;
    // The user or the editor's own members changed the document since the
    // lines were last read from it.
    mutable bool linesStale_ = false;
    // The lines changed while the memo was off screen; the document is empty.
    bool documentStale_ = false;
    bool editing_ = false;
    QMetaObject::Connection watch_;
};
