// The rows of a list view, in the order they were added. Rows are owned by
// the list; a row pointer stays valid until the rows are cleared.
#pragma once

#include <memory>
#include <vector>

#include "TListViewItem.h"

class TListView;

class TListViewItems {
public:
    TListViewItems(const TListViewItems&) = delete;
    TListViewItems& operator=(const TListViewItems&) = delete;

    // Appends an empty row and returns it.
    TListViewItem* Add();
    // Removes every row; no row stays selected.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // Raises EArgumentOutOfRangeException for an index outside [0, Count()).
    TListViewItem& operator[](int index);
    const TListViewItem& operator[](int index) const;

private:
    friend class TListView;
    friend class TListViewItem;
    explicit TListViewItems(TListView& view) : view_(view) {}
    void ItemChanged(int index);

    TListView& view_;
    std::vector<std::unique_ptr<TListViewItem>> items_;
};
