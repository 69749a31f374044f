// A data link: gives a report access to one table under a name of its own
// (UserName) and under field aliases.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "ReportDataSource.h"

class TFDMemTable;

class TfrxDBDataset {
public:
    enum TfrxRangeBegin { rbFirst, rbCurrent };
    enum TfrxRangeEnd { reLast, reCurrent, reCount };

    TfrxDBDataset();
    ~TfrxDBDataset();
    TfrxDBDataset(const TfrxDBDataset&) = delete;
    TfrxDBDataset& operator=(const TfrxDBDataset&) = delete;

    // The name under which templates refer to the link.
    QString UserName;
    // "FIELD=ALIAS" lines; a template names a field by its alias. With no lines,
    // every field is reachable under its own name.
    QStringList FieldAliases;
    // The report walks all rows, first to last; other ranges are not supported.
    TfrxRangeBegin RangeBegin = rbFirst;
    TfrxRangeEnd RangeEnd = reLast;
    // The link never closes the table after the report.
    bool CloseDataSource = false;

    // The in-memory table the link reads; not owned. Null leaves the link without rows.
    void SetDataSet(TFDMemTable* DataSet);
    TFDMemTable* DataSet() const { return table_; }
    // Any other source of rows; not owned.
    void SetDataSource(ReportDataSource* source);
    ReportDataSource* DataSource() const { return source_; }

    // The current row's value of the field known under `alias`; nullopt when the
    // alias is unknown or the table has no such field.
    std::optional<ReportValue> valueOf(const QString& alias) const;
    // The field name behind an alias; empty when the alias is unknown.
    QString fieldNameOf(const QString& alias) const;

private:
    ReportDataSource* source_ = nullptr;
    TFDMemTable* table_ = nullptr;
    std::unique_ptr<ReportDataSource> tableSource_;  // the adapter over table_
};
