// Plain text and number routines with the system's own rules:
// trimming removes every character of code 32 or less from both ends,
// case changes touch only the letters A to Z, conversions follow the
// regional settings (TFormatSettings).
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

#include "TFormatSettings.h"

// Base of the errors the platform routines raise; what() is UTF-8.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A text that does not convert to the number asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Removes every character of code 32 or less from both ends.
QString Trim(const QString& text);
// Turns only the letters a to z to upper case.
QString UpperCase(const QString& text);
// Turns only the letters A to Z to lower case.
QString LowerCase(const QString& text);
// Single quotes around the text, every single quote inside doubled.
QString QuotedStr(const QString& text);

// Whole number in decimal digits (leading blanks and a sign allowed), 32-bit.
// Raises EConvertError "'<text>' is not a valid integer value".
int StrToInt(const QString& text);
bool TryStrToInt(const QString& text, int& value);

// Floating value under the given (by default the regional) decimal separator;
// no group separators. Raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);

// Number patterns of the forms "#,##0.00", "###,##0.00", "000000", "########0", "000":
// '0' a digit always written, '#' a digit written when significant, ',' in the
// integer part turns on grouping by three, '.' starts the decimals. Rounds half away
// from zero; a minus sign stands before a negative value.
QString FormatFloat(const QString& pattern, double value);
QString FormatFloat(const QString& pattern, double value, const TFormatSettings& settings);

// Formats an exact decimal given as its digits: `digits` holds the decimal digits
// of |value| with `pointPos` of them before the decimal point (pointPos may be 0 or
// negative for values below 1, or larger than digits.size() for trailing zeros).
QString FormatDecimalDigits(const QString& pattern, bool negative, const QString& digits,
                            int pointPos, const TFormatSettings& settings);
