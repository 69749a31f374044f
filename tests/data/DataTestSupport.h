// Small builders for received data sets and a regional-settings guard.
#pragma once

#include <QLocale>
#include <QString>
#include <string>
#include <vector>

#include "TFDMemTable.h"
#include "TFormatSettings.h"
#include "wire/DataSet.h"

namespace datatest {

inline wire::Column text(const std::string& name, std::uint32_t size = 20, bool fixed = false) {
    return wire::Column{name, wire::ColumnKind::Text, size, static_cast<std::uint8_t>(fixed ? wire::FixedWidth : 0)};
}
inline wire::Column column(const std::string& name, wire::ColumnKind kind) { return wire::Column{name, kind, 0, 0}; }

inline wire::DataSet dataSet(std::vector<wire::Column> columns, std::vector<wire::Row> rows = {}) {
    return wire::DataSet{"ds", std::move(columns), std::move(rows)};
}

inline wire::Value str(const std::string& s) { return wire::Value{s}; }
inline wire::Value num(std::int64_t n) { return wire::Value{n}; }
inline wire::Value real(double d) { return wire::Value{d}; }
inline wire::Value null() { return wire::Value{}; }

// Values of one field over the visible rows, in table order; the cursor ends past the last row.
inline QStringList valuesOf(TFDMemTable& table, const QString& field) {
    QStringList values;
    for (table.First(); !table.Eof(); table.Next()) values << table.FieldByName(field).AsString();
    return values;
}

// Switches the regional settings for one test and back to neutral ones after it.
class RegionalSettings {
public:
    explicit RegionalSettings(const QLocale& locale) { TFormatSettings::useLocale(locale); }
    ~RegionalSettings() { TFormatSettings::useLocale(QLocale::c()); }
    static QLocale brazil() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }
    static QLocale dotDecimal() { return QLocale(QLocale::English, QLocale::UnitedStates); }
};

}  // namespace datatest
