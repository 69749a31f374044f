// What the report engine needs of a table: walk its rows from the first to the
// last and read the current row's fields by name.
#pragma once

#include <optional>

#include <QString>

#include "ReportValue.h"

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    // A closed source has no rows for the report.
    virtual bool isOpen() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The current row's value of the named field; nullopt when there is no such field.
    virtual std::optional<ReportValue> fieldValue(const QString& fieldName) const = 0;
};
