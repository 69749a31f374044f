// Reads a report template from its JSON form (docs/report-template.md) and checks
// it whole: a template that loads can be prepared without surprises.
#pragma once

#include <QByteArray>

#include "JsonObjectReader.h"
#include "ReportTemplate.h"

class ReportTemplateReader {
public:
    // Raises Exception naming the first problem found.
    static ReportTemplate read(const QByteArray& json);

private:
    static ReportPageSetup readPage(const JsonObjectReader& page);
    static ReportBand readBand(const JsonObjectReader& band);
    static ReportObject readObject(const JsonObjectReader& object);
    static DisplayFormat readDisplayFormat(const JsonObjectReader& format);
    static void checkReferences(const ReportTemplate& report);
};
