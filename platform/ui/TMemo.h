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

    // The memo's lines as a string list (a view over the memo's text).
    TStrings& Lines();

    // The lines joined by CR LF, with no break after the last line.
    QString Text() const;
    // Replaces the text. NUL characters are dropped; CR LF, a lone CR and a
    // lone LF each end a line. A lone CR or LF at the very end is dropped,
    // while a CR LF at the very end leaves an empty last line, so that a text
    // ending in CR LF reads back, and saves, with that CR LF.
    void setText(const QString& text);

private:
    std::unique_ptr<TMemoLines> lines_;
};
