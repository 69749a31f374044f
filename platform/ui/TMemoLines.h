// The lines of a memo as a string list: a thin view over the memo's text
// document (one line per paragraph), holding no copy of the text. Routines
// that fill a string list can fill a memo through it.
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
    QString Strings(int index) const override;
    void setString(int index, const QString& line) override;
    void Insert(int index, const QString& line) override;
    void Delete(int index) override;
    void Clear() override;
    // Same lines as the string-list rule gives, set in one document change.
    void setText(const QString& text) override;

    // Replaces all lines at once.
    void Assign(const QStringList& lines);
    // The lines joined by CR LF, with no break after the last line.
    QString JoinedText() const;

protected:
    // An open update bracket stops the memo from repainting.
    void SetUpdateState(bool updating) override;

private:
    QTextDocument& Document() const;
    bool DocumentEmpty() const;
    // After an edit: an empty document stands for one empty line when the
    // list should now hold exactly one line.
    void SettleEmptyLine(int expectedCount);

    QPlainTextEdit& editor_;
    // An empty document is either no line or one empty line; this tells
    // which. It is forgotten when the user edits the text.
    bool oneEmptyLine_ = false;
    bool editing_ = false;
    QMetaObject::Connection watch_;
};
