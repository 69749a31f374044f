// Splits a text object's text into literal runs and bracketed expressions.
// Forms understood inside square brackets:
//   NAME                          a report variable
//   Link."FIELD"                  a field of a data link
//   SUM(<Link."FIELD">,Band)      the sum of a field over the rows a data band printed
// Text outside brackets is kept as is.
#pragma once

#include <QString>
#include <vector>

#include "ReportTemplate.h"

class ReportTextParser {
public:
    // Raises Exception for an unclosed bracket or an expression of another form.
    static std::vector<TextPart> parse(const QString& text);

private:
    static TextPart parseExpression(const QString& expression);
};
