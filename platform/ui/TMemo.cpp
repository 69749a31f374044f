#include "TMemo.h"

#include <QRegularExpression>

#include "TMemoLines.h"

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), lines_(std::make_unique<TMemoLines>(*this)) {}

TMemo::~TMemo() = default;

TStrings& TMemo::Lines() { return *lines_; }

QString TMemo::Text() const { return lines_->JoinedText(); }

void TMemo::setText(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QChar(0));
    if (cleaned.endsWith(QLatin1Char('\r')) ||
        (cleaned.endsWith(QLatin1Char('\n')) && !cleaned.endsWith(QLatin1String("\r\n"))))
        cleaned.chop(1);
    if (cleaned.isEmpty()) {
        lines_->Assign({});
        return;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    lines_->Assign(cleaned.split(lineBreak));
}
