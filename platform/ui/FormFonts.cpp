/*
 * Sets a 12-pixel application font from a list of families tried in order, and turns each point
 * size a form's definition set explicitly into the same number of pixels.
 */
#include "FormFonts.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

void UseDefaultFormFont() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

namespace {
void convert(QWidget* widget) {
    QFont font = widget->font();
    // Only sizes the definition set: inherited fonts follow their parent.
    if ((font.resolveMask() & QFont::SizeResolved) == 0 || font.pointSize() <= 0) return;
    font.setPixelSize(font.pointSize());
    widget->setFont(font);
}
}  // namespace

void UseDefinitionFontSizes(QWidget* form) {
    convert(form);
    // findChildren searches recursively, so nested controls are converted too.
    for (QWidget* child : form->findChildren<QWidget*>()) convert(child);
}
