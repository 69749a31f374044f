/*
 * A link reads rows through a single source_ pointer. SetDataSet points it at a MemTableDataSource
 * the link owns; SetDataSource points it at an outside source and drops that adapter. valueOf maps
 * an alias to a field name through FieldAliases and asks the source for that field in its current
 * row.
 */
#include "TfrxDBDataset.h"

#include "MemTableDataSource.h"

TfrxDBDataset::TfrxDBDataset() = default;
TfrxDBDataset::~TfrxDBDataset() = default;

void TfrxDBDataset::SetDataSet(TFDMemTable* DataSet) {
    table_ = DataSet;
    // Assigning replaces and destroys any earlier adapter; a null table leaves source_ null.
    tableSource_ = DataSet ? std::make_unique<MemTableDataSource>(DataSet) : nullptr;
    source_ = tableSource_.get();
}

void TfrxDBDataset::SetDataSource(ReportDataSource* source) {
    table_ = nullptr;
    tableSource_.reset();
    source_ = source;
}

QString TfrxDBDataset::fieldNameOf(const QString& alias) const {
    if (FieldAliases.isEmpty()) return alias;
    for (const QString& line : FieldAliases) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" makes that field reachable only under its own name.
        if (eq < 0) {
            if (line == alias) return line;
        } else if (QStringView(line).mid(eq + 1) == alias) {  // compared in place: this runs per value printed
            // The first line whose alias matches wins.
            return line.left(eq);
        }
    }
    return QString();
}

std::optional<ReportValue> TfrxDBDataset::valueOf(const QString& alias) const {
    // No rows to read: no source, a closed source, or a position past the last row.
    if (!source_ || !source_->isOpen() || source_->eof()) return std::nullopt;
    const QString field = fieldNameOf(alias);
    if (field.isEmpty()) return std::nullopt;
    return source_->fieldValue(field);
}
