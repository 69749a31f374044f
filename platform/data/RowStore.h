// The rows of an in-memory table in table order, the subset that the filter
// lets through (the view) and a cursor on that view.
//
// Table order: ascending by the order column when one is set, and by insertion
// for equal keys or without an order column. The view is rebuilt lazily after a
// change, so a burst of changes (rows added under a filter, a filter switched
// off and on) costs one pass over the rows when someone next looks.
//
// Costs that grow with the table are kept out of the row-by-row paths:
// - added rows wait in arrival order and are merged into table order when
//   someone next looks, so filling a table costs no shifting of the rows;
// - without a filter the view is the table itself, not a copy;
// - a filter that compares one text column with one value is answered from
//   an index of that column (built when first needed, dropped when rows are
//   added or changed), so moving a filter from value to value costs the rows
//   of the value, not the whole table.
#pragma once

#include <QHash>
#include <QString>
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
    int size() const { return static_cast<int>(rows_.size() + pending_.size()); }
    // Every stored row in table order, whatever the filter; the cursor is not touched.
    const std::vector<std::unique_ptr<Row>>& rows();

    // Sorts stably by the column (-1: insertion order).
    void setOrderColumn(int column);
    // Rows for which the predicate holds are visible; an empty one shows all.
    void setPredicate(Predicate predicate);
    // The same for a predicate that holds exactly for the rows whose text
    // column `column` stores a text equal to `value` (a null never matches);
    // the view then comes from the column's index.
    void setTextEqualsPredicate(Predicate predicate, int column, const QString& value);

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
    // The row at `index` of the view, 0 <= index < visibleCount().
    Row* visibleRow(int index);

    // Total order of stored values: nulls first, numbers by value, texts by
    // code units, bytes bytewise.
    static int compareValues(const QVariant& a, const QVariant& b);

private:
    bool before(const Row& a, const Row& b) const;
    size_t physicalIndexOf(const Row* row);
    size_t insertionPoint(const Row& row) const;
    // Merges the rows added since the last look into table order.
    void settle();
    void resolve();
    void rebuildView();
    // Marks the view stale, remembering the current row to find it again.
    void invalidate();
    Row* viewAt(size_t index) const { return viewAll_ ? rows_[index].get() : view_[index]; }
    size_t viewSize() const { return viewAll_ ? rows_.size() : view_.size(); }

    // Index of the filter's text column: rows in table order per stored text.
    bool buildIndex();
    void dropIndex();
    void unindex(const Row* row);

    std::vector<std::unique_ptr<Row>> rows_;
    std::vector<std::unique_ptr<Row>> pending_;  // added, not yet merged into rows_
    std::uint64_t nextSequence_ = 1;
    int orderColumn_ = -1;
    Predicate predicate_;
    int keyColumn_ = -1;  // column of a text-equality predicate, else -1
    QString keyValue_;

    QHash<QString, std::vector<Row*>> index_;
    int indexColumn_ = -1;  // column the index was built for; -1 when there is none

    std::vector<Row*> view_;  // the visible rows when a predicate is set
    bool viewAll_ = true;     // no predicate: the view is rows_ itself
    bool viewDirty_ = false;
    int position_ = -1;       // index in the view while resolved
    bool anchored_ = true;    // the cursor waits to be resolved from anchor_
    Row* anchor_ = nullptr;   // nullptr: the first visible row
};
