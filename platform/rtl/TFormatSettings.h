// Regional settings of the running system: separators and month names.
// Built once from QLocale::system(); tests switch it to a chosen locale.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

class TFormatSettings {
public:
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QChar DateSeparator;
    QStringList LongMonthNames;   // 12 entries, January first
    QStringList ShortMonthNames;  // 12 entries, January first

    static TFormatSettings fromLocale(const QLocale& locale);

    // The program-wide settings; built from the system locale on first use.
    static const TFormatSettings& current();
    // Replaces the program-wide settings (start-up and tests).
    static void setCurrent(const TFormatSettings& settings);
    static void useLocale(const QLocale& locale) { setCurrent(fromLocale(locale)); }
};

// Shorthand for the program-wide settings.
inline const TFormatSettings& FormatSettings() { return TFormatSettings::current(); }
