/*
 * Variables are name and value pairs in a vector, searched in order. evaluate checks the name with
 * contains, fetches the stored expression with value, and unquotes it with evaluateTextLiteral
 * when it is a single text literal.
 */
#include "TfrxVariables.h"

// Names are compared exactly, so case matters.
void TfrxVariables::SetVariable(const QString& Index, const QString& Value) {
    for (auto& [name, value] : variables_) {
        if (name == Index) {
            value = Value;
            return;
        }
    }
    variables_.emplace_back(Index, Value);
}

bool TfrxVariables::contains(const QString& name) const {
    for (const auto& entry : variables_)
        if (entry.first == name) return true;
    return false;
}

QString TfrxVariables::value(const QString& name) const {
    for (const auto& [key, value] : variables_)
        if (key == name) return value;
    return QString();
}

ReportValue TfrxVariables::evaluate(const QString& name) const {
    if (!contains(name)) return ReportValue::fromText(QString());
    const QString expression = value(name);
    // Example: "'a'\n'b'" shows as written, quotes and line break included.
    if (expression.contains(QLatin1Char('\r')) || expression.contains(QLatin1Char('\n')))
        return ReportValue::fromText(expression);
    QString text;
    // Spaces around the literal are trimmed before unquoting; an expression that is not one
    // literal shows untrimmed.
    if (evaluateTextLiteral(expression.trimmed(), text)) return ReportValue::fromText(text);
    return ReportValue::fromText(expression);
}

// Example: 'It''s' gives It's, and '' gives an empty text with true.
bool TfrxVariables::evaluateTextLiteral(const QString& expression, QString& text) {
    const QChar quote = QLatin1Char('\'');
    // A lone quote, or any text not starting with one, is not a literal.
    if (expression.size() < 2 || expression.front() != quote) return false;
    QString result;
    qsizetype i = 1;
    while (i < expression.size()) {
        const QChar c = expression.at(i);
        if (c != quote) {
            result += c;
            ++i;
        } else if (i + 1 < expression.size() && expression.at(i + 1) == quote) {
            result += quote;
            i += 2;
        } else {
            // The closing quote must end the expression.
            if (i + 1 != expression.size()) return false;
            text = result;
            return true;
        }
    }
    return false;  // no closing quote
}
