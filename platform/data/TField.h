// One field of an in-memory table: a column of its rows (fkData) or a value
// computed per row (fkCalculated). Values are read and written through the
// table's current row with the conversions of the platform:
//   null reads as "", 0 and 0.0; text reads as a number through StrToInt /
//   StrToFloat under the regional settings; numbers read as text in the shortest
//   general form (7 significant digits for single precision, 15 for double);
//   a blob reads as text one character per byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "DataTypes.h"

class TFDMemTable;

class TField {
public:
    TField(TFDMemTable* table, const QString& name, TFieldType dataType, int size, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    QString FieldName() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return kind_; }
    TFDMemTable* DataSet() const { return table_; }

    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QByteArray AsBytes() const;

    void setAsString(const QString& value);
    void setAsInteger(int value);
    void setAsFloat(double value);
    void Clear();

    // Text of a stored value as AsString gives it for a field of that kind.
    static QString valueToText(const QVariant& value, TFieldType dataType);

private:
    friend class TFDMemTable;

    QVariant value() const;
    void store(const QVariant& value);
    [[noreturn]] void cannotAccessAs(const char* typeName) const;
    QString fitText(const QString& text) const;
    QVariant integerValue(qlonglong value) const;

    TFDMemTable* table_;
    QString name_;
    TFieldType dataType_;
    int size_;
    TFieldKind kind_;
    int slot_ = -1;  // column of the rows (data) or of the calculated values; -1 unbound
};
