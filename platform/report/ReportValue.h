// One value as a report reads it from a data source or a variable.
#pragma once

#include <QString>

struct ReportValue {
    // The kind decides how an empty value shows: an empty text, or 0 for a number.
    enum class Kind { Text, Number, Other };

    Kind kind = Kind::Text;
    bool isNull = true;
    QString text;       // Text and Other
    double number = 0;  // Number

    static ReportValue nullOf(Kind kind) {
        ReportValue v;
        v.kind = kind;
        return v;
    }
    static ReportValue fromText(const QString& text) {
        ReportValue v;
        v.isNull = false;
        v.text = text;
        return v;
    }
    static ReportValue fromNumber(double number) {
        ReportValue v;
        v.kind = Kind::Number;
        v.isNull = false;
        v.number = number;
        return v;
    }
};
