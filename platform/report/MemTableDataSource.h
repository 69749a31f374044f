// Lets the report walk an in-memory table: its rows from the first to the last
// and its fields (calculated ones included) by name.
#pragma once

#include "ReportDataSource.h"

class TFDMemTable;

class MemTableDataSource : public ReportDataSource {
public:
    explicit MemTableDataSource(TFDMemTable* table) : table_(table) {}

    TFDMemTable* table() const { return table_; }

    bool isOpen() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    // Text fields read as text, integer and floating fields as numbers, blobs as
    // text of one character per byte; a field without a field object is unknown.
    std::optional<ReportValue> fieldValue(const QString& fieldName) const override;

private:
    TFDMemTable* table_;  // not owned
};
