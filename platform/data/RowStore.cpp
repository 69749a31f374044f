#include "RowStore.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

namespace {
// Rank of a stored value's kind in the total order of compareValues.
int kindRank(const QVariant& v) {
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
    if (ra != rb) return threeWay(ra, rb);
    switch (ra) {
    case 0: return 0;
    case 1:
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return threeWay(a.toLongLong(), b.toLongLong());
        return threeWay(a.toDouble(), b.toDouble());
    case 2: {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default: return threeWay(a.toByteArray(), b.toByteArray());
    }
}

void RowStore::clear() {
    rows_.clear();
    view_.clear();
    viewDirty_ = false;
    position_ = -1;
    anchored_ = true;
    anchor_ = nullptr;
}

bool RowStore::before(const Row& a, const Row& b) const {
    if (orderColumn_ >= 0) {
        const int c = compareValues(a.values[static_cast<size_t>(orderColumn_)],
                                    b.values[static_cast<size_t>(orderColumn_)]);
        if (c != 0) return c < 0;
    }
    return a.sequence < b.sequence;
}

size_t RowStore::insertionPoint(const Row& row) const {
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                     [this](const std::unique_ptr<Row>& r, const Row& x) { return before(*r, x); });
    return static_cast<size_t>(it - rows_.begin());
}

size_t RowStore::physicalIndexOf(const Row* row) const {
    const size_t i = insertionPoint(*row);
    // (key, sequence) is unique, so the insertion point of a stored row is the row itself.
    return i;
}

void RowStore::invalidate() {
    if (!anchored_) {
        anchor_ = position_ >= 0 ? view_[static_cast<size_t>(position_)] : nullptr;
        anchored_ = true;
    }
    viewDirty_ = true;
}

void RowStore::setOrderColumn(int column) {
    invalidate();
    orderColumn_ = column;
    std::stable_sort(rows_.begin(), rows_.end(),
                     [this](const std::unique_ptr<Row>& a, const std::unique_ptr<Row>& b) { return before(*a, *b); });
}

void RowStore::setPredicate(Predicate predicate) {
    invalidate();
    predicate_ = std::move(predicate);
}

Row* RowStore::add(RowValues values) {
    invalidate();
    auto row = std::make_unique<Row>();
    row->sequence = nextSequence_++;
    row->values = std::move(values);
    Row* stored = row.get();
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(*stored)), std::move(row));
    return stored;
}

void RowStore::update(Row* row, RowValues values) {
    invalidate();
    const size_t from = physicalIndexOf(row);
    std::unique_ptr<Row> owned = std::move(rows_[from]);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
    owned->values = std::move(values);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(*owned)), std::move(owned));
}

void RowStore::removeCurrent() {
    resolve();
    if (position_ < 0) return;
    Row* row = view_[static_cast<size_t>(position_)];
    view_.erase(view_.begin() + position_);
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(physicalIndexOf(row)));
    if (position_ >= static_cast<int>(view_.size())) position_ = static_cast<int>(view_.size()) - 1;
}

void RowStore::resolve() {
    if (viewDirty_) {
        view_.clear();
        for (const auto& row : rows_)
            if (!predicate_ || predicate_(row->values)) view_.push_back(row.get());
        viewDirty_ = false;
    }
    if (!anchored_) return;
    anchored_ = false;
    if (view_.empty()) {
        position_ = -1;
    } else if (!anchor_) {
        position_ = 0;
    } else {
        const auto it = std::lower_bound(view_.begin(), view_.end(), anchor_,
                                         [this](const Row* r, const Row* a) { return before(*r, *a); });
        position_ = it == view_.end() ? static_cast<int>(view_.size()) - 1 : static_cast<int>(it - view_.begin());
    }
    anchor_ = nullptr;
}

int RowStore::visibleCount() {
    resolve();
    return static_cast<int>(view_.size());
}

int RowStore::currentIndex() {
    resolve();
    return position_;
}

Row* RowStore::current() {
    resolve();
    return position_ >= 0 ? view_[static_cast<size_t>(position_)] : nullptr;
}

void RowStore::moveTo(int index) {
    resolve();
    if (index >= 0 && index < static_cast<int>(view_.size())) position_ = index;
}

void RowStore::anchorAt(Row* row) {
    anchor_ = row;
    anchored_ = true;
}

const std::vector<Row*>& RowStore::view() {
    resolve();
    return view_;
}
