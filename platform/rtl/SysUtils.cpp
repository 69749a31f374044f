/*
 * Text helpers and number conversions with fixed rules: trimming and case changes look only at raw
 * UTF-16 code units, the integer and float readers scan each character by hand before converting,
 * and formatting reduces a value to a digit string plus a decimal-point position that
 * FormatDecimalDigits shapes to a parsed pattern. Separators come from the TFormatSettings passed
 * in or from the program-wide ones.
 */
#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// An all-blank text yields an empty string; "\t ab \r\n" gives "ab".
QString Trim(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= 32) ++start;
    while (end > start && text.at(end - 1).unicode() <= 32) --end;
    return text.mid(start, end - start);
}

QString UpperCase(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
    return result;
}

QString LowerCase(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return result;
}

QString QuotedStr(const QString& text) {
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + result + QLatin1Char('\'');
}

bool TryStrToInt(const QString& text, int& value) {
    // Only spaces are skipped before the sign; tabs, trailing blanks, a lone sign or an empty text
    // fail and leave value untouched.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= text.size()) return false;
    long long magnitude = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        magnitude = magnitude * 10 + (c.unicode() - '0');
        // Stopping past 2^31 bounds the running magnitude yet admits 2147483648, so "-2147483648"
        // yields INT_MIN while "2147483648" fails below.
        if (magnitude > 2147483648LL) return false;
    }
    if (!negative && magnitude > std::numeric_limits<int>::max()) return false;
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

int StrToInt(const QString& text) {
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
    // The text is rebuilt with '.' as the point so strtod sees one form: with ',' as separator
    // "1,5e3" becomes "1.5e3", which is 1500. Group separators fail.
    const QString t = Trim(text);
    if (t.isEmpty()) return false;
    std::string plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) plain += char(t.at(i++).unicode());
    bool digits = false, point = false, exponent = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            plain += char(c.unicode());
            digits = true;
        } else if (c == settings.DecimalSeparator && !point && !exponent) {
            plain += '.';
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digits && !exponent) {
            plain += 'e';
            exponent = true;
            if (i + 1 < t.size() && (t.at(i + 1) == QLatin1Char('-') || t.at(i + 1) == QLatin1Char('+')))
                plain += char(t.at(++i).unicode());
            // "1e" and "1e-" fail, because something must follow the 'e' and its sign.
            if (i + 1 >= t.size()) return false;
        } else {
            // A second separator, one after the exponent, or any other character ends here in
            // failure.
            return false;
        }
    }
    if (!digits) return false;
    char* end = nullptr;
    const double v = std::strtod(plain.c_str(), &end);
    // strtod must consume everything; an overflow such as "1e999" gives infinity and is rejected.
    if (end != plain.c_str() + plain.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text, const TFormatSettings& settings) {
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

double StrToFloat(const QString& text) { return StrToFloat(text, FormatSettings()); }

namespace {
struct Pattern {
    int minInt = 1;       // '0's before the point
    int minDecimals = 0;  // '0's after the point
    int maxDecimals = 0;  // '0's and '#'s after the point
    bool grouping = false;
};

Pattern parsePattern(const QString& pattern) {
    Pattern p;
    // minInt restarts at 0 so "#.##" forces no integer digit; other characters are skipped.
    // "#,##0.00" gives minInt 1, minDecimals 2, maxDecimals 2, grouping on.
    p.minInt = 0;
    bool afterPoint = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint) p.grouping = true;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint) { ++p.minDecimals; ++p.maxDecimals; } else { ++p.minInt; }
        } else if (c == QLatin1Char('#')) {
            if (afterPoint) ++p.maxDecimals;
        }
    }
    return p;
}

// Adds one unit at the last digit of a digit string; returns true when it grew a digit.
bool incrementDigits(QString& digits) {
    // "199" becomes "200" and returns false; "99" carries through every digit and becomes "100",
    // returning true.
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return false;
        }
    }
    digits.prepend(QLatin1Char('1'));
    return true;
}
}  // namespace

// Rounding inspects only the first dropped digit, which gives exact half away from zero on the
// magnitude; the sign comes last. Digits "123456" with pointPos 2 under "#,##0.00" give 12.35.
QString FormatDecimalDigits(const QString& pattern, bool negative, const QString& digitsIn,
                            int pointPos, const TFormatSettings& settings) {
    const Pattern p = parsePattern(pattern);
    QString digits = digitsIn;
    // Align so that exactly pointPos digits stand before the point (pad with zeros).
    if (pointPos <= 0) {
        // 0.005 arrives as "5" with pointPos -2: three zeros are prepended, giving "0005" with
        // pointPos 1.
        digits.prepend(QString(1 - pointPos, QLatin1Char('0')));
        pointPos = 1;
    }
    // Trailing zeros fill the integer part: "12" with pointPos 4 is 1200.
    if (digits.size() < pointPos) digits.append(QString(pointPos - digits.size(), QLatin1Char('0')));
    // Round half away from zero to maxDecimals.
    const qsizetype keep = pointPos + p.maxDecimals;
    if (digits.size() > keep) {
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        // A carry can add a digit: 9.996 ("9996", pointPos 1) under "0.00" keeps "999", rounds to
        // "1000" and pointPos becomes 2, so it shows 10.00.
        if (up && incrementDigits(digits)) ++pointPos;
    }
    QString integer = digits.left(pointPos);
    QString fraction = digits.mid(pointPos);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0'))) integer.remove(0, 1);
    // Under minInt 0 a zero integer part disappears: 0.5 with "#.##" shows .5 with a '.'
    // separator.
    if (integer == QLatin1String("0") && p.minInt == 0) integer.clear();
    // Padding reaches minInt ("000000" turns 42 into "000042"); then zeros beyond minDecimals go,
    // so 1.50 under "#.##" shows 1.5.
    if (integer.size() < p.minInt) integer.prepend(QString(p.minInt - integer.size(), QLatin1Char('0')));
    while (fraction.size() > p.minDecimals && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
    if (p.grouping && integer.size() > 3) {
        // Inserting from the right keeps the earlier positions valid: "1234567" takes separators
        // at 4 then 1, giving "1,234,567".
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3) integer.insert(i, settings.ThousandSeparator);
    }
    QString result = integer;
    if (!fraction.isEmpty()) result += settings.DecimalSeparator + fraction;
    const auto nonZero = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
    // A value that rounds to zero shows no minus: -0.001 under "0.00" gives "0.00".
    const bool allZero = std::none_of(integer.begin(), integer.end(), nonZero) &&
                         std::none_of(fraction.begin(), fraction.end(), nonZero);
    if (negative && !allZero) result.prepend(QLatin1Char('-'));
    // Zero under "#" empties both parts, so "0" is written instead.
    if (result.isEmpty()) result = QStringLiteral("0");
    return result;
}

QString FormatFloat(const QString& pattern, double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return std::isnan(value) ? QStringLiteral("NAN") : QStringLiteral("INF");
    // Rounded on its first 15 significant digits, as the platform formats
    // doubles: 2.675 (stored a hair below) still shows 2.68 with two decimals.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const QString text = QString::fromLatin1(buffer);  // d.dddddddddddddddde±XX
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    // %.14e gives 15 significant digits; 1234.5 prints as "1.23450000000000e+03", giving digits
    // "123450000000000" and exponent 3, so pointPos 4.
    const QString digits = text.left(1) + text.mid(2, e - 2);
    const int exponent = text.mid(e + 1).toInt();
    return FormatDecimalDigits(pattern, value < 0, digits, exponent + 1, settings);
}

QString FormatFloat(const QString& pattern, double value) {
    return FormatFloat(pattern, value, FormatSettings());
}
