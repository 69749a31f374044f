// Column definitions of an in-memory table: declared before opening, or taken
// from a received data set. Names are matched without regard to case.
#pragma once

#include <QString>
#include <vector>

#include "DataTypes.h"

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;  // width of a text column in characters; 0 for the other kinds
};

class TFieldDefs {
public:
    // Raises EFDException while the definitions are in use by an open table.
    TFieldDef& Add(const QString& name, TFieldType dataType, int size = 0);
    void Clear();

    int Count() const { return static_cast<int>(defs_.size()); }
    const TFieldDef& Items(int index) const;
    const TFieldDef& operator[](int index) const { return Items(index); }
    // Position of the definition with that name, or -1.
    int IndexOf(const QString& name) const;

    // An open table locks the definitions it works with.
    void setLocked(bool locked) { locked_ = locked; }

private:
    void checkUnlocked() const;

    std::vector<TFieldDef> defs_;
    bool locked_ = false;
};
