/*
 * Converts values between a table field's typed accessors and the variants the owning table keeps
 * for its current row. The field holds no value of its own: every read goes through value(), which
 * asks the table, and every write through store(), which hands the converted variant back. Each
 * setter picks a path by the field's type family, then fits text to the size, checks integer
 * ranges and narrows single precision before storing. Failures go through the table's fail.
 */
#include "TField.h"

#include <cmath>
#include <limits>

#include "FloatText.h"
#include "SysUtils.h"
#include "TFDMemTable.h"

namespace {
// To the nearest integer; a value halfway between two integers goes to the even one.
double roundHalfEven(double value) { return std::nearbyint(value); }

// Whole 64-bit number in decimal digits, leading blanks and a sign allowed.
qlonglong strToInt64(const QString& text) {
    // Only blanks are skipped. The rest must be non-empty and hold no blank, so "  42" gives 42
    // while "4 2" and "42 " raise.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' ')) ++i;
    bool ok = false;
    const qlonglong value = text.mid(i).toLongLong(&ok, 10);
    const QString rest = text.mid(i);
    const bool digitsOnly = !rest.isEmpty() && !rest.contains(QLatin1Char(' '));
    // An overflowing number leaves ok false and raises with the same message.
    if (!ok || !digitsOnly)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
}  // namespace

TField::TField(TFDMemTable* table, const QString& name, TFieldType dataType, int size, TFieldKind kind)
    : table_(table), name_(name), dataType_(dataType), size_(size), kind_(kind) {}

QVariant TField::value() const { return table_->fieldValue(*this); }

void TField::store(const QVariant& value) {
    QVariant stored = value;
    // A single field keeps a double narrowed to float precision, so 0.1 is stored as the float
    // nearest it, not as the double 0.1.
    if (dataType_ == ftSingle && stored.typeId() == QMetaType::Double)
        stored = static_cast<double>(static_cast<float>(stored.toDouble()));
    table_->setFieldValue(*this, stored);
}

void TField::cannotAccessAs(const char* typeName) const {
    table_->fail(QStringLiteral("Cannot access field '%1' as type %2").arg(name_, QLatin1String(typeName)));
}

QString TField::fitText(const QString& text) const {
    // 8-bit text holds only what the ANSI code page can; Latin-1 stands in for it.
    QString fitted = IsAnsiTextType(dataType_) ? QString::fromLatin1(text.toLatin1()) : text;
    // Size 0 means no limit. With size 5, "Hello world" is cut to "Hello".
    if (size_ > 0 && fitted.size() > size_) fitted.truncate(size_);
    return fitted;
}

QVariant TField::integerValue(qlonglong value) const {
    // Integer kinds other than ftLargeint must fit 32 bits: 3000000000 raises for ftInteger but is
    // kept by ftLargeint. Either way the value is stored as a 64-bit variant.
    if (dataType_ != ftLargeint &&
        (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()))
        table_->fail(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                         .arg(value)
                         .arg(name_)
                         .arg(std::numeric_limits<int>::min())
                         .arg(std::numeric_limits<int>::max()));
    return QVariant(value);
}

QString TField::valueToText(const QVariant& value, TFieldType dataType) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double:
        return formatFloatGeneral(value.toDouble(), dataType == ftSingle ? 7 : 15, FormatSettings().DecimalSeparator);
    case QMetaType::QByteArray: return QString::fromLatin1(value.toByteArray());
    default: return value.toString();
    }
}

bool TField::IsNull() const { return !value().isValid(); }

QString TField::AsString() const { return valueToText(value(), dataType_); }

int TField::AsInteger() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: {
        const qlonglong n = v.toLongLong();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            table_->fail(QStringLiteral("Value %1 of field '%2' is out of the Integer range").arg(n).arg(name_));
        return static_cast<int>(n);
    }
    case QMetaType::Double: {
        // Rounding comes before the range check, so 2.5 reads as 2 and 3.5 as 4. The negated
        // comparison also refuses NaN, for which both comparisons are false.
        const double r = roundHalfEven(v.toDouble());
        if (!(r >= std::numeric_limits<int>::min() && r <= std::numeric_limits<int>::max()))
            table_->fail(QStringLiteral("Value %1 of field '%2' is out of the Integer range")
                             .arg(valueToText(v, dataType_), name_));
        return static_cast<int>(r);
    }
    case QMetaType::QString: return StrToInt(v.toString());
    // Blobs and other variant types raise; cannotAccessAs never returns.
    default: cannotAccessAs("Integer");
    }
}

double TField::AsFloat() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0.0;
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: return StrToFloat(v.toString());
    default: cannotAccessAs("Float");
    }
}

QByteArray TField::AsBytes() const {
    const QVariant v = value();
    switch (v.typeId()) {
    case QMetaType::UnknownType: return QByteArray();
    case QMetaType::QByteArray: return v.toByteArray();
    default: cannotAccessAs("Bytes");
    }
}

void TField::setAsString(const QString& value) {
    if (IsTextType(dataType_)) {
        store(fitText(value));
    } else if (dataType_ == ftBlob) {
        // A blob takes the text as Latin-1 bytes, the reverse of AsString on a blob.
        store(value.toLatin1());
    } else if (value.isEmpty()) {
        Clear();  // an empty text empties a number field
    } else if (IsIntegerType(dataType_)) {
        // Only ftLargeint uses the 64-bit parser; integerValue then checks the 32-bit range for
        // the other kinds.
        store(integerValue(dataType_ == ftLargeint ? strToInt64(value) : StrToInt(value)));
    } else if (IsFloatType(dataType_)) {
        store(StrToFloat(value));
    } else {
        cannotAccessAs("String");
    }
}

void TField::setAsInteger(int value) {
    if (IsTextType(dataType_))
        store(fitText(QString::number(value)));
    else if (IsIntegerType(dataType_))
        store(QVariant(static_cast<qlonglong>(value)));
    else if (IsFloatType(dataType_))
        store(static_cast<double>(value));
    else
        cannotAccessAs("Integer");
}

void TField::setAsFloat(double value) {
    if (IsTextType(dataType_)) {
        store(fitText(formatFloatGeneral(value, 15, FormatSettings().DecimalSeparator)));
    } else if (IsFloatType(dataType_)) {
        store(value);
    } else if (IsIntegerType(dataType_)) {
        const double r = roundHalfEven(value);
        // The upper bound is strict because the largest qlonglong converted to double rounds up to
        // 2^63, which no qlonglong holds. The message uses '.' whatever the regional separator.
        if (!(r >= static_cast<double>(std::numeric_limits<qlonglong>::min()) &&
              r < static_cast<double>(std::numeric_limits<qlonglong>::max())))
            table_->fail(QStringLiteral("%1 is not a valid value for field '%2'")
                             .arg(formatFloatGeneral(value, 15, QLatin1Char('.')), name_));
        // integerValue still applies the 32-bit range to fields other than ftLargeint: 1e10 passes
        // here and raises there.
        store(integerValue(static_cast<qlonglong>(r)));
    } else {
        cannotAccessAs("Float");
    }
}

// An invalid variant is what IsNull and the readers treat as null.
void TField::Clear() { store(QVariant()); }
