/*
 * Renders a double in general form: NaN, the infinities and zero get fixed words; any other value
 * is rounded by Qt's scientific formatting to `precision` significant digits, and trailing zeros
 * are dropped. The decimal exponent then chooses plain digits, a leading "0." with zeros, or
 * digit-E-exponent text.
 */
#include "FloatText.h"

#include <cmath>

QString formatFloatGeneral(double value, int precision, QChar decimalSeparator) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0) return QStringLiteral("0");

    // d.ddde±x: the significant digits, correctly rounded, and the exponent.
    const QString scientific = QString::number(std::fabs(value), 'e', precision - 1);
    const qsizetype ePos = scientific.indexOf(QLatin1Char('e'));
    QString digits = scientific.left(ePos);
    digits.remove(QLatin1Char('.'));
    const int exponent = scientific.mid(ePos + 1).toInt();  // value = d.ddd * 10^exponent
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);

    QString text;
    const int integerDigits = exponent + 1;
    // With 0.00012, the exponent is -4 and integerDigits is -3, so it stays fixed as "0.00012".
    // With 0.00001, integerDigits is -4, so it becomes "1E-5".
    if (integerDigits > precision || integerDigits < -3) {
        text = digits.left(1);
        if (digits.size() > 1) text += decimalSeparator + digits.mid(1);
        text += QLatin1Char('E') + QString::number(exponent);
    } else if (integerDigits <= 0) {
        // Here, -integerDigits zeros follow "0.": -3 gives "0.000" followed by "12".
        text = QLatin1Char('0') + QString(decimalSeparator) + QString(-integerDigits, QLatin1Char('0')) + digits;
    } else if (digits.size() <= integerDigits) {
        text = digits + QString(integerDigits - digits.size(), QLatin1Char('0'));
    } else {
        text = digits.left(integerDigits) + decimalSeparator + digits.mid(integerDigits);
    }
    return value < 0 ? QLatin1Char('-') + text : text;
}
