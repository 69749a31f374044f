/*
 * Keeps an ordered list of column definitions that can change only while unlocked, with
 * range-checked access by position and lookup by name.
 */
#include "TFieldDefs.h"

#include "EFDException.h"

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType dataType, int size) {
    // The returned reference lasts only until a later Add or Clear changes the list.
    checkUnlocked();
    defs_.push_back(TFieldDef{name, dataType, size});
    return defs_.back();
}

void TFieldDefs::Clear() {
    checkUnlocked();
    defs_.clear();
}

const TFieldDef& TFieldDefs::Items(int index) const {
    if (index < 0 || index >= Count())
        throw EFDException(QStringLiteral("Field definition index %1 out of range").arg(index));
    return defs_[static_cast<size_t>(index)];
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (size_t i = 0; i < defs_.size(); ++i)
        if (defs_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

void TFieldDefs::checkUnlocked() const {
    if (locked_) throw EFDException(QStringLiteral("Cannot change the field definitions of an open dataset"));
}
