/*
 * Splits a text object's text into parts in one left-to-right pass. Characters outside brackets
 * collect into a literal run. At each "[" the matching "]" is found with closingBracket, the
 * pending literal is flushed as its own part, and the trimmed bracket contents are classified by
 * parseExpression. parseExpression tries three anchored patterns in turn: variable, field, then
 * sum. Each pattern is compiled once, as a function-local static, on first use.
 */
#include "ReportTextParser.h"

#include <QRegularExpression>

#include "SysUtils.h"

namespace {
const QString kIdentifier = QStringLiteral("[A-Za-z_][A-Za-z0-9_]*");
// Group 1 is the link name and group 2 the field name without its quotes: Orders."Total" gives
// "Orders" and "Total". The field name may hold any character but a double quote.
const QString kField = QStringLiteral("(%1)\\.\"([^\"]+)\"").arg(kIdentifier);

const QRegularExpression& variablePattern() {
    static const QRegularExpression re(QStringLiteral("^%1$").arg(kIdentifier));
    return re;
}
const QRegularExpression& fieldPattern() {
    static const QRegularExpression re(QStringLiteral("^%1$").arg(kField));
    return re;
}
const QRegularExpression& sumPattern() {
    // Case-insensitive, so "sum(" also matches. Group 3 is the band: SUM(<Orders."Total">,
    // MasterData1) gives link Orders, field Total, band MasterData1.
    static const QRegularExpression re(
        QStringLiteral("^SUM\\(\\s*<%1>\\s*,\\s*(%2)\\s*\\)$").arg(kField, kIdentifier),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Index of the bracket that closes the one at `open`; brackets inside double quotes
// belong to a field name. -1 when there is none.
qsizetype closingBracket(const QString& text, qsizetype open) {
    // A quote opened and never closed hides every later "]", so the result is -1 and parse reports
    // an unclosed bracket.
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (c == QLatin1Char(']') && !quoted) return i;
    }
    return -1;
}
}  // namespace

std::vector<TextPart> ReportTextParser::parse(const QString& text) {
    std::vector<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) != QLatin1Char('[')) {
            literal += text.at(i++);
            continue;
        }
        // A second "[" before the close is not counted: the first unquoted "]" ends the
        // expression.
        const qsizetype close = closingBracket(text, i);
        if (close < 0)
            throw Exception(QStringLiteral("Unclosed \"[\" in the text \"%1\"").arg(text));
        if (!literal.isEmpty()) {
            parts.push_back(TextPart{TextPart::Kind::Literal, literal, {}, {}, {}});
            literal.clear();
        }
        // Trimming lets "[ Name ]" read as the variable Name. Empty brackets "[]" give an empty
        // expression, which matches no pattern and raises.
        parts.push_back(parseExpression(text.mid(i + 1, close - i - 1).trimmed()));
        i = close + 1;
    }
    // The literal after the last expression, or the whole text when it has no brackets.
    if (!literal.isEmpty()) parts.push_back(TextPart{TextPart::Kind::Literal, literal, {}, {}, {}});
    return parts;
}

TextPart ReportTextParser::parseExpression(const QString& expression) {
    TextPart part;
    // Every pattern is anchored, so the whole expression must fit one form; extra text after it
    // raises.
    if (variablePattern().match(expression).hasMatch()) {
        part.kind = TextPart::Kind::Variable;
        part.text = expression;
        return part;
    }
    if (const auto m = fieldPattern().match(expression); m.hasMatch()) {
        part.kind = TextPart::Kind::Field;
        part.dataSet = m.captured(1);
        part.field = m.captured(2);
        return part;
    }
    if (const auto m = sumPattern().match(expression); m.hasMatch()) {
        part.kind = TextPart::Kind::Sum;
        part.dataSet = m.captured(1);
        part.field = m.captured(2);
        part.band = m.captured(3);
        return part;
    }
    throw Exception(QStringLiteral("Unknown expression \"[%1]\"").arg(expression));
}
