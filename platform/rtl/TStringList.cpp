/*
 * Keeps lines in a QStringList, checks indexes through CheckIndex before touching storage, and
 * sends every change through Changed, which calls OnChange at once or defers one call to the close
 * of the outermost update bracket.
 */
#include "TStringList.h"

int TStringList::Count() const { return static_cast<int>(lines_.size()); }

QString TStringList::Strings(int index) const {
    CheckIndex(index, Count());
    return lines_.at(index);
}

void TStringList::setString(int index, const QString& line) {
    CheckIndex(index, Count());
    lines_[index] = line;
    Changed();
}

void TStringList::Insert(int index, const QString& line) {
    // The limit Count()+1 lets Insert append at the end.
    CheckIndex(index, Count() + 1);
    lines_.insert(index, line);
    Changed();
}

void TStringList::Delete(int index) {
    CheckIndex(index, Count());
    lines_.removeAt(index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list reports no change.
    if (lines_.isEmpty()) return;
    lines_.clear();
    Changed();
}

void TStringList::SetUpdateState(bool updating) {
    if (updating) {
        changedWhileUpdating_ = false;
    } else if (changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        if (OnChange) OnChange();
    }
}

void TStringList::Changed() {
    if (UpdateCount() > 0) {
        changedWhileUpdating_ = true;
    } else if (OnChange) {
        OnChange();
    }
}
