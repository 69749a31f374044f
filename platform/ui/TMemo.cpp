/*
 * Routes the memo's text through its line adapter. setText normalises the text and assigns it as
 * one entry, and Text reads the joined lines. The editor's own text members, and events that show
 * or edit the text, first bring the document up to date with the lines.
 */
#include "TMemo.h"

#include <QEvent>

#include "TMemoLines.h"

namespace {
// Events with which the user sees or starts editing the text.
bool ShowsOrEditsText(QEvent::Type type) {
    switch (type) {
        case QEvent::Paint:
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}
}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), lines_(std::make_unique<TMemoLines>(*this)) {}

TMemo::~TMemo() = default;

TStrings& TMemo::Lines() { return *lines_; }

QString TMemo::Text() const { return lines_->JoinedText(); }

void TMemo::setText(const QString& text) {
    QString cleaned = text;
    if (cleaned.contains(QChar(0))) cleaned.remove(QChar(0));
    // For example, "a\nb\n" becomes "a\nb", while "a\r\n" is kept and is later split into "a" and
    // an empty last line.
    if (cleaned.endsWith(QLatin1Char('\r')) ||
        (cleaned.endsWith(QLatin1Char('\n')) && !cleaned.endsWith(QLatin1String("\r\n"))))
        cleaned.chop(1);
    // The lines split every break and keep a last empty line after a CR LF.
    lines_->Assign(cleaned.isEmpty() ? QStringList() : QStringList{cleaned});
}

QString TMemo::toPlainText() const {
    lines_->UpdateDocument();
    return QPlainTextEdit::toPlainText();
}

void TMemo::appendPlainText(const QString& text) {
    lines_->UpdateDocument();
    QPlainTextEdit::appendPlainText(text);
}

void TMemo::insertPlainText(const QString& text) {
    lines_->UpdateDocument();
    QPlainTextEdit::insertPlainText(text);
}

bool TMemo::event(QEvent* e) {
    // A Show counts only when the memo is then on screen, so a hidden or out-of-window buffer
    // keeps its document unwritten.
    if (ShowsOrEditsText(e->type()) || (e->type() == QEvent::Show && lines_->OnScreen())) lines_->UpdateDocument();
    return QPlainTextEdit::event(e);
}

bool TMemo::viewportEvent(QEvent* e) {
    // Viewport events are checked too, as paints and mouse input reach the viewport.
    if (ShowsOrEditsText(e->type())) lines_->UpdateDocument();
    return QPlainTextEdit::viewportEvent(e);
}
