// Saves prepared pages to a file and reads them back (JSON, described in
// docs/report-template.md), so a prepared report can be opened again later.
#pragma once

#include <QByteArray>
#include <QString>

#include "PreparedPage.h"

class PreparedReportFile {
public:
    // The file name filter the preview offers.
    static QString fileFilter();

    // Both raise Exception with a message for the user.
    static void save(const PreparedPages& pages, const QString& fileName);
    static PreparedPages load(const QString& fileName);

    static QByteArray toJson(const PreparedPages& pages);
    static PreparedPages fromJson(const QByteArray& json);
};
