// The platform's default float-to-text conversion: the shortest general form
// of the value rounded to `precision` significant digits, with the given
// decimal separator. Fixed notation unless the decimal exponent is above the
// precision or the value is below 0.0001, then "d.dddE[-]x".
#pragma once

#include <QChar>
#include <QString>

QString formatFloatGeneral(double value, int precision, QChar decimalSeparator);
