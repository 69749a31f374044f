/*
 * Builds the JSON text that a memory table is saved as by joining byte arrays, with no JSON
 * library involved. jsonColumn and jsonRow each turn one column definition or one row into a
 * compact one-line item. jsonList puts those items on their own indented lines. memTableJson wraps
 * both lists in one object with a format tag, a version, the table name and its active flag. Each
 * row value is written by its column's kind, not by the QVariant's own type, so one column's
 * values all come out as the same JSON type or null.
 */
#include "MemTableJson.h"

#include <charconv>
#include <cmath>

namespace {
QByteArray jsonString(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': escaped += QLatin1String("\\\""); break;
        case '\\': escaped += QLatin1String("\\\\"); break;
        case '\b': escaped += QLatin1String("\\b"); break;
        case '\f': escaped += QLatin1String("\\f"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        case '\t': escaped += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    escaped += QLatin1Char('"');
    return escaped.toUtf8();
}

// Shortest text that reads back as the same value: as a float for single
// precision, as a double otherwise. JSON has no numbers for NaN and the
// infinities, so they are written as strings rather than lost.
QByteArray jsonFloat(double value, bool singlePrecision) {
    if (std::isnan(value)) return QByteArrayLiteral("\"NaN\"");
    if (std::isinf(value)) return value < 0 ? QByteArrayLiteral("\"-Infinity\"") : QByteArrayLiteral("\"Infinity\"");
    char buffer[64];
    // std::to_chars with no format or precision gives the shortest text that reads back to the
    // same value of the type passed. Passing the float keeps single-precision values short: 0.1f
    // is written 0.1, not the longer digits of its double widening.
    const std::to_chars_result result = singlePrecision
                                            ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value))
                                            : std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so the length comes from result.ptr.
    return QByteArray(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// A stored value as the column's kind writes it.
QByteArray jsonValue(const QVariant& value, TFieldType type) {
    // An invalid QVariant is the table's null and is written as null whatever the column's kind.
    if (!value.isValid()) return QByteArrayLiteral("null");
    if (IsIntegerType(type)) return QByteArray::number(value.toLongLong());
    if (IsFloatType(type)) return jsonFloat(value.toDouble(), type == ftSingle);
    if (IsTextType(type)) return jsonString(value.toString());
    // Raw bytes cannot appear in JSON text, so blobs are written as base64 inside a string.
    if (type == ftBlob) return '"' + value.toByteArray().toBase64() + '"';
    return QByteArrayLiteral("null");
}

QByteArray jsonColumn(const TFieldDef& def) {
    // Each column item has its name, the kind's name, the declared size and whether the kind is
    // fixed width, all in one object.
    return "{\"name\": " + jsonString(def.Name) + ", \"kind\": \"" + FieldTypeName(def.DataType) +
           "\", \"size\": " + QByteArray::number(def.Size) +
           ", \"fixedWidth\": " + (IsFixedWidthType(def.DataType) ? "true" : "false") + '}';
}

QByteArray jsonRow(const RowValues& values, const TFieldDefs& columns) {
    QByteArray row = "[";
    for (int c = 0; c < columns.Count(); ++c) {
        if (c > 0) row += ", ";
        // Values are read by column position, so a row must hold at least as many values as there
        // are columns.
        row += jsonValue(values[static_cast<size_t>(c)], columns[c].DataType);
    }
    return row + ']';
}

// "[]" when empty, otherwise one item per line.
QByteArray jsonList(const std::vector<QByteArray>& items) {
    if (items.empty()) return QByteArrayLiteral("[]");
    QByteArray list = "[\n";
    // A comma ends every line except the last: with three items, the first two end in ",\n" and
    // the third in "\n".
    for (size_t i = 0; i < items.size(); ++i) list += "    " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    // The closing bracket is indented two spaces, level with the key that opens the list.
    return list + "  ]";
}
}  // namespace

QByteArray memTableJson(const QString& tableName, bool active, const TFieldDefs& columns,
                        const std::vector<std::unique_ptr<Row>>& rows) {
    std::vector<QByteArray> columnItems;
    for (int c = 0; c < columns.Count(); ++c) columnItems.push_back(jsonColumn(columns[c]));
    std::vector<QByteArray> rowItems;
    rowItems.reserve(rows.size());
    for (const auto& row : rows) rowItems.push_back(jsonRow(row->values, columns));

    return "{\n"
           "  \"format\": \"qzt-memtable\",\n"
           "  \"version\": 1,\n"
           "  \"table\": " + jsonString(tableName) + ",\n" +
           "  \"active\": " + (active ? "true" : "false") + ",\n" +
           "  \"columns\": " + jsonList(columnItems) + ",\n" +
           "  \"rows\": " + jsonList(rowItems) + "\n}\n";
}
