// Turns the value of one expression into the text a text object shows.
#pragma once

#include <QString>

#include "ReportTemplate.h"
#include "ReportValue.h"

class ValueFormatter {
public:
    // With a number format: a number is formatted by the pattern; a text that reads
    // as a number under the regional settings is formatted too, any other text shows
    // unchanged; an empty number shows as 0 in the format, an empty text as nothing.
    // Without a format: numbers in their plain form with the regional decimal
    // separator, texts as they are.
    static QString format(const ReportValue& value, const DisplayFormat& format);

    // The value a sum adds: empty values and texts that are not numbers count as 0.
    static double numberOf(const ReportValue& value);

private:
    static QString plainNumber(double number);
};
