/*
 * Installs one application-wide event filter for the shield's lifetime. Each event aimed at a
 * widget whose top-level window is the shielded one is checked against a fixed list of input types
 * and swallowed when it matches. Every other event passes.
 */
#include "InputShield.h"

#include <QApplication>
#include <QEvent>

namespace {
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}
}  // namespace

InputShield::InputShield(QWidget* shielded, QWidget* front) : shielded_(shielded), front_(front) {
    // An application filter sees every object's events before the widget itself does.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

InputShield::~InputShield() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeEventFilter(this);
}

bool InputShield::eventFilter(QObject* watched, QEvent* event) {
    // The QPointer turns null once the shielded window is deleted, and from then on nothing is
    // filtered.
    if (shielded_ == nullptr || !IsUserInput(event->type()) || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != shielded_) return false;
    // Only a press brings the front window forward; a release or move is just dropped.
    if (event->type() == QEvent::MouseButtonPress && front_ != nullptr) {
        front_->raise();
        front_->activateWindow();
    }
    return true;
}
