#include "MemTableDataSource.h"

#include "TFDMemTable.h"

bool MemTableDataSource::isOpen() const { return table_->Active(); }

void MemTableDataSource::first() { table_->First(); }

void MemTableDataSource::next() { table_->Next(); }

bool MemTableDataSource::eof() const { return table_->Eof(); }

std::optional<ReportValue> MemTableDataSource::fieldValue(const QString& fieldName) const {
    const TField* field = table_->FindField(fieldName);
    // An unknown field name gives no value instead of raising.
    if (!field) return std::nullopt;
    const TFieldType type = field->DataType();
    const ReportValue::Kind kind = IsTextType(type) ? ReportValue::Kind::Text
                                   : (IsIntegerType(type) || IsFloatType(type)) ? ReportValue::Kind::Number
                                                                                 : ReportValue::Kind::Other;
    // A null field keeps its kind, so the report can tell a missing number from a missing text.
    if (field->IsNull()) return ReportValue::nullOf(kind);
    if (kind == ReportValue::Kind::Number) return ReportValue::fromNumber(field->AsFloat());
    // Fields of other types, such as dates, travel as their string form but are marked Other.
    ReportValue value = ReportValue::fromText(field->AsString());
    value.kind = kind;
    return value;
}
