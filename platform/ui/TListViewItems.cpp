/*
 * Owns the rows in the order they were added, hands each new row its position, and tells the view
 * of each addition, clearing and change to a row.
 */
#include "TListViewItems.h"

#include "EArgumentOutOfRangeException.h"
#include "TListView.h"

TListViewItem* TListViewItems::Add() {
    // The new row's index is the count before the push: 0 for the first row.
    const int index = Count();
    items_.push_back(std::unique_ptr<TListViewItem>(new TListViewItem(*this, index)));
    view_.ItemAdded(index);
    return items_.back().get();
}

void TListViewItems::Clear() {
    // Every row is destroyed here, before the view is told.
    items_.clear();
    view_.ItemsCleared();
}

TListViewItem& TListViewItems::operator[](int index) {
    if (index < 0 || index >= Count()) throw EArgumentOutOfRangeException();
    return *items_[static_cast<std::size_t>(index)];
}

const TListViewItem& TListViewItems::operator[](int index) const {
    if (index < 0 || index >= Count()) throw EArgumentOutOfRangeException();
    return *items_[static_cast<std::size_t>(index)];
}

void TListViewItems::ItemChanged(int index) { view_.ItemChanged(index); }
