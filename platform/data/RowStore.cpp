/*
 * Keeps an in-memory table's rows sorted by (order-column value, sequence), a lazily rebuilt view
 * of the rows a predicate lets through, and a cursor on that view. New rows wait unsorted in
 * pending_ until settle merges them into rows_. Every mutator first calls invalidate, which saves
 * the current row as the anchor before the view is marked stale. Every reader calls resolve, which
 * settles, rebuilds the view and then finds the anchor again by binary search. A text-equality
 * predicate is answered from a hash of the key column's texts; add, update and setOrderColumn drop
 * that hash, while removeCurrent edits it in place.
 */
#include "RowStore.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

namespace {
// Rank of a stored value's kind in the total order of compareValues.
int kindRank(const QVariant& v) {
    // Nulls rank 0, LongLong and Double rank 1, QString ranks 2, and every other type, QByteArray
    // among them, ranks 3. So any null sorts before any number, and any number before any text.
    switch (v.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong:
    case QMetaType::Double: return 1;
    case QMetaType::QString: return 2;
    default: return 3;
    }
}

template <typename T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace

int RowStore::compareValues(const QVariant& a, const QVariant& b) {
    const int ra = kindRank(a), rb = kindRank(b);
    // Values of different ranks are ordered by rank alone, which keeps the order total across
    // mixed kinds.
    if (ra != rb) return threeWay(ra, rb);
    switch (ra) {
    case 0: return 0;
    case 1:
        // Two integers are compared as integers so that values above 2^53, which could become
        // equal as doubles, stay distinct. An integer paired with a double is compared as doubles.
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return threeWay(a.toLongLong(), b.toLongLong());
        return threeWay(a.toDouble(), b.toDouble());
    case 2: {
        // A case-sensitive QString::compare orders by UTF-16 code units; its result is reduced to
        // -1, 0 or 1.
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // QByteArray's operator< compares the bytes lexicographically.
    default: return threeWay(a.toByteArray(), b.toByteArray());
    }
}

// The predicate, key column and order column survive clear, so viewAll_ is set from the predicate
// that remains. A null anchor with anchored_ set puts the cursor on the first visible row at the
// next resolve. nextSequence_ is not reset, so later rows still get fresh sequences.
void RowStore::clear() {
    rows_.clear();
    pending_.clear();
    dropIndex();
    view_.clear();
    viewAll_ = !predicate_;
    viewDirty_ = false;
    position_ = -1;
    anchored_ = true;
    anchor_ = nullptr;
}

// Settling first means the result includes rows that were added but not yet merged. The view and
// the cursor are left stale.
const std::vector<std::unique_ptr<Row>>& RowStore::rows() {
    settle();
    return rows_;
}

// Ties on the order column, and every comparison when no order column is set, fall back to
// sequence. Sequences are unique, so no two stored rows compare equal.
bool RowStore::before(const Row& a, const Row& b) const {
    if (orderColumn_ >= 0) {
        const int c = compareValues(a.values[static_cast<size_t>(orderColumn_)],
                                    b.values[static_cast<size_t>(orderColumn_)]);
        if (c != 0) return c < 0;
    }
    return a.sequence < b.sequence;
}

// lower_bound returns the first stored row that is not before the given one. For a row already in
// rows_, that row is itself.
size_t RowStore::insertionPoint(const Row& row) const {
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                     [this](const std::unique_ptr<Row>& r, const Row& x) { return before(*r, x); });
    return static_cast<size_t>(it - rows_.begin());
}

// This is a binary search, so it needs the row's current values to be the ones it was sorted by.
size_t RowStore::physicalIndexOf(const Row* row) {
    settle();
    // (key, sequence) is unique, so the insertion point of a stored row is the row itself.
    return insertionPoint(*row);
}

// settle sorts the pending rows and then uses one of three strategies. If the pending rows come
// after every settled row, it appends them. If there are up to four rows, it inserts each one in
// place. Otherwise it appends them and merges. For example, settled keys 1,3,5 with pending keys
// 4,2 become 2,4. The 2 is before the 5, so this is not the append case, and two rows take the
// insert path.
void RowStore::settle() {
    if (pending_.empty()) return;
    // Every add marked the view stale, so no cursor position points into rows_ now.
    const auto less = [this](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) { return before(*a, *b); };
    std::sort(pending_.begin(), pending_.end(), less);  // (key, sequence) is unique: the order is total
    const size_t settled = rows_.size();
    // Pending is sorted, so it is enough to compare its smallest row with the largest settled row.
    // With no order column, every pending row has a higher sequence than every settled one, so
    // this case always holds and the rows are only appended.
    const bool afterAll = settled == 0 || !before(*pending_.front(), *rows_.back());
    if (!afterAll && pending_.size() <= 4) {
        // A few rows: each goes straight to its place.
        for (auto& row : pending_) {
            const size_t at = insertionPoint(*row);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
        }
    } else {
        for (auto& row : pending_) rows_.push_back(std::move(row));
        // The two sorted runs [0, settled) and [settled, end) are merged in place.
        if (!afterAll) std::inplace_merge(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(settled), rows_.end(), less);
    }
    pending_.clear();
}

// The current row is captured only while the cursor is resolved, and it must happen before the
// change, because viewAt reads the old view. When an anchor is already waiting, it is kept, so a
// series of changes still leads back to the first row captured.
void RowStore::invalidate() {
    if (!anchored_) {
        anchor_ = position_ >= 0 ? viewAt(static_cast<size_t>(position_)) : nullptr;
        anchored_ = true;
    }
    viewDirty_ = true;
}

void RowStore::setOrderColumn(int column) {
    // The current row is captured before the sort moves it, so the cursor follows the row to its
    // new place.
    invalidate();
    // Settling before the sort keeps pending rows from missing the new order. The index is dropped
    // because its buckets are kept in table order.
    settle();
    dropIndex();
    orderColumn_ = column;
    std::stable_sort(rows_.begin(), rows_.end(),
                     [this](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) { return before(*a, *b); });
}

void RowStore::setPredicate(Predicate predicate) {
    invalidate();
    predicate_ = std::move(predicate);
    // A plain predicate has no key column, so rebuildView filters by scanning every row.
    keyColumn_ = -1;
    keyValue_.clear();
}

void RowStore::setTextEqualsPredicate(Predicate predicate, int column, const QString& value) {
    invalidate();
    predicate_ = std::move(predicate);
    // The key column is kept only when the predicate is set; an empty predicate shows every row,
    // and no index lookup is needed.
    keyColumn_ = predicate_ ? column : -1;
    keyValue_ = value;
}

Row* RowStore::add(RowValues values) {
    // The index is dropped because the new row is in none of its buckets.
    invalidate();
    dropIndex();
    auto row = std::make_unique<Row>();
    // Sequences only grow, which gives insertion order and keeps (key, sequence) unique.
    row->sequence = nextSequence_++;
    row->values = std::move(values);
    // The Row lives on the heap behind its unique_ptr, so this pointer remains the row's address
    // when settle moves the owner between vectors.
    Row* stored = row.get();
    pending_.push_back(std::move(row));
    return stored;
}

void RowStore::update(Row* row, RowValues values) {
    invalidate();
    dropIndex();
    // The row is found while it still holds its old values, because the binary search compares
    // keys; it is placed again by its new values.
    const size_t from = physicalIndexOf(row);
    std::unique_ptr<Row> owned = std::move(rows_[from]);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
    owned->values = std::move(values);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(*owned)), std::move(owned));
}

void RowStore::removeCurrent() {
    // Resolving first makes position_ an index into the current view.
    resolve();
    if (position_ < 0) return;
    const size_t at = static_cast<size_t>(position_);
    // Without a predicate the view is rows_ itself, so the position is the physical index.
    if (viewAll_) {
        unindex(rows_[at].get());
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        Row* row = view_[at];
        // The row is removed from view_ too, so the view stays right without a rebuild.
        view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(at));
        // unindex reads the row's values, so it must run before the erase destroys the row.
        unindex(row);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(physicalIndexOf(row)));
    }
    // Removing the last visible row moves the cursor back one: with 3 visible rows and the cursor
    // at 2, it ends at 1. If the view is now empty, the cursor becomes -1.
    if (position_ >= static_cast<int>(viewSize())) position_ = static_cast<int>(viewSize()) - 1;
}

// Buckets are filled in rows_ order, so each bucket is already in table order, as the view needs.
// Nulls go into no bucket, so they never match. Any other non-text value abandons the index.
bool RowStore::buildIndex() {
    dropIndex();
    const size_t column = static_cast<size_t>(keyColumn_);
    for (const auto& row : rows_) {
        const QVariant& v = row->values[column];
        if (v.typeId() == QMetaType::QString) {
            // The typeId check above makes it valid to read the QString through constData without
            // converting it.
            index_[*static_cast<const QString*>(v.constData())].push_back(row.get());
        } else if (v.isValid()) {
            index_.clear();  // a value that is not text: only the predicate can judge it
            return false;
        }
    }
    indexColumn_ = keyColumn_;
    return true;
}

void RowStore::dropIndex() {
    if (indexColumn_ < 0 && index_.isEmpty()) return;
    index_.clear();
    indexColumn_ = -1;
}

void RowStore::unindex(const Row* row) {
    // With no index built, there is nothing to keep in step.
    if (indexColumn_ < 0) return;
    const QVariant& v = row->values[static_cast<size_t>(indexColumn_)];
    if (v.typeId() != QMetaType::QString) return;
    const auto bucket = index_.find(*static_cast<const QString*>(v.constData()));
    if (bucket == index_.end()) return;
    std::vector<Row*>& rows = bucket.value();
    rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end());
}

void RowStore::rebuildView() {
    view_.clear();
    viewAll_ = !predicate_;
    if (viewAll_) return;
    // An index already built for this column is reused. Otherwise buildIndex is tried, and if it
    // fails, the scan below decides.
    if (keyColumn_ >= 0 && (indexColumn_ == keyColumn_ || buildIndex())) {
        const auto bucket = index_.constFind(keyValue_);
        // A value missing from the index leaves the view empty.
        if (bucket != index_.constEnd()) view_ = bucket.value();
        return;
    }
    for (const auto& row : rows_)
        if (predicate_(row->values)) view_.push_back(row.get());
}

void RowStore::resolve() {
    // The order matters: pending rows must be in rows_ before the view is built, and the view must
    // be built before the anchor is searched in it.
    settle();
    if (viewDirty_) {
        rebuildView();
        viewDirty_ = false;
    }
    if (!anchored_) return;
    anchored_ = false;
    const size_t count = viewSize();
    if (count == 0) {
        position_ = -1;
    } else if (!anchor_) {
        position_ = 0;
    } else {
        // First visible row not before the anchor.
        size_t low = 0, high = count;
        // This works because the view keeps table order. Take visible keys 1,4,7. A hidden anchor
        // with key 5 gives low 2, so the cursor lands on 7. An anchor with key 9 gives low 3,
        // which equals the count, so the cursor lands on the last row, index 2.
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (before(*viewAt(mid), *anchor_))
                low = mid + 1;
            else
                high = mid;
        }
        position_ = low == count ? static_cast<int>(count) - 1 : static_cast<int>(low);
    }
    anchor_ = nullptr;
}

int RowStore::visibleCount() {
    resolve();
    return static_cast<int>(viewSize());
}

int RowStore::currentIndex() {
    resolve();
    return position_;
}

Row* RowStore::current() {
    resolve();
    return position_ >= 0 ? viewAt(static_cast<size_t>(position_)) : nullptr;
}

void RowStore::moveTo(int index) {
    resolve();
    // An index out of range leaves the cursor where it was.
    if (index >= 0 && index < static_cast<int>(viewSize())) position_ = index;
}

void RowStore::anchorAt(Row* row) {
    anchor_ = row;
    anchored_ = true;
}

Row* RowStore::visibleRow(int index) {
    resolve();
    // The index is not checked here.
    return viewAt(static_cast<size_t>(index));
}
