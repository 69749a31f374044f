/*
 * Keeps a row's values as name-text pairs searched in order, and passes every store through the
 * owning list to the view, so the view is told even when the text is unchanged.
 */
#include "TListViewItem.h"

#include "TListViewItems.h"

QString TListViewItem::Data(const QString& name) const {
    for (const auto& value : values_)
        if (value.first == name) return value.second;
    return QString();
}

void TListViewItem::setData(const QString& name, const QString& text) {
    bool found = false;
    for (auto& value : values_) {
        if (value.first == name) {
            value.second = text;
            found = true;
            break;
        }
    }
    if (!found) values_.append({name, text});
    owner_.ItemChanged(index_);
}

bool TListViewItem::Matches(const QString& filter) const {
    // Rows that hold no values still match here.
    if (filter.isEmpty()) return true;
    for (const auto& value : values_)
        if (value.second.contains(filter, Qt::CaseInsensitive)) return true;
    return false;
}
