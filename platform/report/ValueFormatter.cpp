/*
 * Formats a value for display and reduces a value to the number a sum adds. Both reparse text with
 * TryStrToFloat under FormatSettings(). format calls itself once with the parsed number, so text
 * and number values share the number path.
 */
#include "ValueFormatter.h"

#include <cmath>

#include "SysUtils.h"

QString ValueFormatter::format(const ReportValue& value, const DisplayFormat& format) {
    if (value.kind == ReportValue::Kind::Number) {
        // A null number is formatted as 0.
        const double number = value.isNull ? 0.0 : value.number;
        if (!format.isNumber) return plainNumber(number);
        TFormatSettings settings = FormatSettings();
        // A null separator in the format keeps the regional one.
        if (!format.decimalSeparator.isNull()) settings.DecimalSeparator = format.decimalSeparator;
        if (!format.thousandSeparator.isNull()) settings.ThousandSeparator = format.thousandSeparator;
        return FormatFloat(format.pattern, number, settings);
    }
    if (value.isNull) return QString();
    double number = 0;
    // Only Text values are reparsed; an Other value shows its text unchanged even under a number
    // format.
    if (format.isNumber && value.kind == ReportValue::Kind::Text &&
        TryStrToFloat(value.text, number, FormatSettings()))
        return ValueFormatter::format(ReportValue::fromNumber(number), format);
    return value.text;
}

double ValueFormatter::numberOf(const ReportValue& value) {
    if (value.isNull) return 0;
    if (value.kind == ReportValue::Kind::Number) return value.number;
    double number = 0;
    if (value.kind == ReportValue::Kind::Text && TryStrToFloat(value.text, number, FormatSettings()))
        return number;
    return 0;
}

QString ValueFormatter::plainNumber(double number) {
    // Whole numbers under 1e15 print without a fraction, so 3.0 gives "3"; the bound also keeps
    // the cast within qint64.
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return QString::number(static_cast<qint64>(number));
    // Up to 15 significant digits, with "." swapped for the regional separator: 2.5 gives "2,5"
    // under a comma separator.
    QString text = QString::number(number, 'g', 15);
    text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
    return text;
}
