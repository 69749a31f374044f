// The report's variable list. A variable's value is an expression of the report's
// expression language; the values this system hands over are text literals: the
// text in single quotes with every inner single quote doubled.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "ReportValue.h"

class TfrxVariables {
public:
    // Adds the variable when the name is new, otherwise replaces its value.
    void SetVariable(const QString& Index, const QString& Value);

    bool contains(const QString& name) const;
    int Count() const { return static_cast<int>(variables_.size()); }
    // The value as it was set (the unevaluated expression); empty when never set.
    QString value(const QString& name) const;

    // What an object shows for the variable:
    // - a value holding a line break is not evaluated: it shows unchanged, quotes included;
    // - a text literal shows the text it stands for;
    // - any other value shows unchanged;
    // - a variable never set shows an empty text.
    ReportValue evaluate(const QString& name) const;

    // The text a single text literal stands for; false when `expression` is not one.
    static bool evaluateTextLiteral(const QString& expression, QString& text);

private:
    std::vector<std::pair<QString, QString>> variables_;  // in the order they were first set
};
