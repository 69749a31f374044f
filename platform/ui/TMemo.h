// A multi-line text control whose lines can be used as a string list.
#pragma once

#include <QPlainTextEdit>
#include <memory>

#include "TStrings.h"

class TMemoLines;

class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The memo's lines as a string list. They hold the memo's text; the text
    // is laid out for display only when the memo is on screen, so a memo used
    // as a work buffer (hidden, or outside its window) costs no more than a
    // string list.
    TStrings& Lines();

    // The lines joined by CR LF, with no break after the last line.
    QString Text() const;
    // Replaces the text. NUL characters are dropped; CR LF, a lone CR and a
    // lone LF each end a line. A lone CR or LF at the very end is dropped,
    // while a CR LF at the very end leaves an empty last line, so that a text
    // ending in CR LF reads back, and saves, with that CR LF.
    void setText(const QString& text);

    // The editor's own text members, reached through the memo, first bring
    // the document up to date with the lines. (They are not virtual: through a
    // QPlainTextEdit pointer, a memo whose lines changed while it was off
    // screen reads as empty until it is shown.) setPlainText and clear need
    // no such step: they replace the whole text.
    QString toPlainText() const;
    void appendPlainText(const QString& text);
    void insertPlainText(const QString& text);

protected:
    // Bring the document up to date before the text is shown or edited.
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    std::unique_ptr<TMemoLines> lines_;
};
