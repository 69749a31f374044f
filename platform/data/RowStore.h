// The rows of an in-memory table in table order, the subset that the filter
// lets through (the view) and a cursor on that view.
//
// Table order: ascending by the order column when one is set, and by insertion
// for equal keys or without an order column. The view is rebuilt lazily after a
// change, so a burst of changes (rows added under a filter, a filter switched
// off and on) costs one pass over the rows when someone next looks.
#pragma once

#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using RowValues = std::vector<QVariant>;

struct Row {
    std::uint64_t sequence = 0;  // insertion order
    RowValues values;
};

class RowStore {
public:
    using Predicate = std::function<bool(const RowValues&)>;

    void clear();
    int size() const { return static_cast<int>(rows_.size()); }
    // Every stored row in table order, whatever the filter; the cursor is not touched.
    const std::vector<std::unique_ptr<Row>>& rows() const { return rows_; }

    // Sorts stably by the column (-1: insertion order).
    void setOrderColumn(int column);
    // Rows for which the predicate holds are visible; an empty one shows all.
    void setPredicate(Predicate predicate);

    // Stores a row at its place in table order; the cursor is not moved.
    Row* add(RowValues values);
    // Replaces a row's values and moves it to its new place in table order.
    void update(Row* row, RowValues values);
    // Removes the current row; the cursor then stands on the row that followed it
    // in the view, or on the new last row when it was the last one.
    void removeCurrent();
    void removeAll() { clear(); }

    // The view and the cursor on it.
    int visibleCount();
    int currentIndex();          // -1 when the view is empty
    Row* current();              // nullptr when the view is empty
    void moveTo(int index);      // 0 <= index < visibleCount()
    // Places the cursor on the row, or, when the view hides it, on the first
    // visible row after it in table order (else the last visible row); resolved
    // when next looked at.
    void anchorAt(Row* row);
    void anchorAtFirst() { anchorAt(nullptr); }
    const std::vector<Row*>& view();

    // Total order of stored values: nulls first, numbers by value, texts by
    // code units, bytes bytewise.
    static int compareValues(const QVariant& a, const QVariant& b);

private:
    bool before(const Row& a, const Row& b) const;
    size_t physicalIndexOf(const Row* row) const;
    size_t insertionPoint(const Row& row) const;
    void resolve();
    // Marks the view stale, remembering the current row to find it again.
    void invalidate();

    std::vector<std::unique_ptr<Row>> rows_;
    std::uint64_t nextSequence_ = 1;
    int orderColumn_ = -1;
    Predicate predicate_;

    std::vector<Row*> view_;
    bool viewDirty_ = false;
    int position_ = -1;       // index in view_ while resolved
    bool anchored_ = true;    // the cursor waits to be resolved from anchor_
    Row* anchor_ = nullptr;   // nullptr: the first visible row
};
