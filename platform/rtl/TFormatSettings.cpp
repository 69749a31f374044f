/*
 * Builds separators and month names from a QLocale and keeps one program-wide copy, made from the
 * system locale on the first current() call; setCurrent assigns into that same stored object, so
 * references returned earlier see the new values.
 */
#include "TFormatSettings.h"

#include <QDate>
#include <optional>

namespace {
std::optional<TFormatSettings>& slot() {
    static std::optional<TFormatSettings> settings;
    return settings;
}

// The separator that the locale's short date format puts between its fields.
QChar dateSeparatorOf(const QLocale& locale) {
    // Formats a fixed date and takes its first character that is neither digit nor letter; with
    // none, '/' is used.
    const QString text = locale.toString(QDate(2001, 11, 22), QLocale::ShortFormat);
    for (QChar c : text)
        if (!c.isDigit() && !c.isLetter()) return c;
    return QLatin1Char('/');
}
}  // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale& locale) {
    TFormatSettings s;
    s.DecimalSeparator = locale.decimalPoint().at(0);
    const QString group = locale.groupSeparator();
    // A locale with no group separator falls back to ','.
    s.ThousandSeparator = group.isEmpty() ? QLatin1Char(',') : group.at(0);
    s.DateSeparator = dateSeparatorOf(locale);
    for (int m = 1; m <= 12; ++m) {
        s.LongMonthNames << locale.standaloneMonthName(m, QLocale::LongFormat);
        // Regional abbreviations carry no closing dot ("mar", not Qt's "mar.").
        QString shortName = locale.standaloneMonthName(m, QLocale::ShortFormat);
        if (shortName.endsWith(QLatin1Char('.'))) shortName.chop(1);
        s.ShortMonthNames << shortName;
    }
    return s;
}

const TFormatSettings& TFormatSettings::current() {
    auto& s = slot();
    if (!s) s = fromLocale(QLocale::system());
    return *s;
}

void TFormatSettings::setCurrent(const TFormatSettings& settings) { slot() = settings; }
