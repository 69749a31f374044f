/*
 * Draws a list as fixed-height rows on a scroll area, with an optional search box above the
 * viewport. shown_ lists the indices of the rows that pass the search text and is searched as a
 * sorted list; layout, hit testing and painting map a place in shown_ to a band of RowHeight
 * pixels. Row notifications keep shown_ current, and nested BeginUpdate/EndUpdate pairs hold back
 * relayout, repaint and scrolling until the outermost EndUpdate. Press, move and release track one
 * pressed row object and report a finished click through Application->Dispatch.
 */
#include "TListView.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>
#include <utility>

#include "TApplication.h"

TListView::TListView(QWidget* parent)
    : QAbstractScrollArea(parent), items_(*this), searchBox_(new QLineEdit(this)) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    searchBox_->setClearButtonEnabled(true);
    searchBox_->hide();
    // Each change of the search text rebuilds the filtered listing at once.
    connect(searchBox_, &QLineEdit::textChanged, this, [this](const QString& text) { SetFilter(text); });
    // With the box hidden this gives it zero height and no viewport margin.
    PlaceSearchBox();
}

TListView::~TListView() = default;

void TListView::setItemAppearance(const TItemAppearance& appearance) {
    appearance_ = appearance;
    // An old press may not fit the new objects, so it is dropped.
    ResetPress();
    Changed();
}

void TListView::setItemIndex(int index) {
    // An index out of range, such as 5 in a 5-row list, clears the selection to -1 instead of
    // failing.
    if (index < 0 || index >= items_.Count()) index = -1;
    itemIndex_ = index;
    // For a row the filter hides, ScrollTo does nothing, since its shown position is -1.
    if (index >= 0) ScrollTo(index);
    if (updateCount_ == 0) viewport()->update();
}

void TListView::setShowSelection(bool show) {
    showSelection_ = show;
    if (updateCount_ == 0) viewport()->update();
}

bool TListView::SearchVisible() const { return !searchBox_->isHidden(); }

void TListView::setSearchVisible(bool visible) {
    // Clearing the text fires textChanged, which rebuilds the listing for an empty filter.
    if (!visible) searchBox_->clear();
    searchBox_->setVisible(visible);
    PlaceSearchBox();
}

void TListView::BeginUpdate() {
    // Only the outermost call disables viewport updates; nested calls just count.
    if (updateCount_++ == 0) viewport()->setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
    if (updateCount_ == 0) return;  // unbalanced: nothing to close
    if (--updateCount_ > 0) return;
    viewport()->setUpdatesEnabled(true);
    Relayout();
    // A scroll asked for during the update runs now, against the fresh range; only the last one
    // asked for is kept.
    const int target = std::exchange(pendingScroll_, -1);
    if (target >= 0) ScrollTo(target);
}

void TListView::ScrollTo(int index) {
    if (updateCount_ > 0) {  // the scroll range is stale until the update ends
        pendingScroll_ = index;
        return;
    }
    // Scrolls as little as needed. With 44-pixel rows, a 200-pixel viewport and scroll 0, position
    // 10 (top 440) sets the bar to 440 + 44 - 200 = 284.
    const int position = ShownPositionOf(index);
    if (position < 0) return;
    const int h = RowHeight();
    const int top = position * h;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (top + h > bar->value() + viewport()->height())
        bar->setValue(top + h - viewport()->height());
}

// ---- notifications from the rows

void TListView::ItemAdded(int index) {
    // The row joins shown_ only if it matches the current filter, and it is appended at the end.
    if (items_[index].Matches(filter_)) shown_.push_back(index);
    Changed();
}

void TListView::ItemChanged(int index) {
    // With an empty filter the listing is not rechecked. Otherwise the binary search tells whether
    // the row is listed and where it belongs, and the row is inserted or removed as its match
    // changes.
    if (!filter_.isEmpty()) {
        const auto at = std::lower_bound(shown_.begin(), shown_.end(), index);
        const bool listed = at != shown_.end() && *at == index;
        const bool matches = items_[index].Matches(filter_);
        if (matches && !listed) shown_.insert(at, index);
        if (!matches && listed) shown_.erase(at);
    }
    Changed();
}

void TListView::ItemsCleared() {
    shown_.clear();
    // Old row indices mean nothing now, so the selection, the pending scroll and the press are all
    // dropped.
    itemIndex_ = -1;
    pendingScroll_ = -1;
    ResetPress();
    Changed();
}

// ---- layout

void TListView::SetFilter(const QString& text) {
    filter_ = text;
    // Rebuilt over all rows in index order, so shown_ comes out ascending; the selection index is
    // kept.
    shown_.clear();
    for (int i = 0; i < items_.Count(); ++i)
        if (items_[i].Matches(filter_)) shown_.push_back(i);
    ResetPress();
    Changed();
}

void TListView::Changed() {
    // Inside an update, the relayout waits for EndUpdate.
    if (updateCount_ == 0) Relayout();
}

void TListView::Relayout() {
    const int h = RowHeight();
    // For example, 30 shown rows of 44 pixels are 1320 high; with a 400-pixel viewport the bar
    // ranges from 0 to 920.
    const int content = static_cast<int>(shown_.size()) * h;
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(std::max(1, h / 2));
    bar->setPageStep(std::max(1, viewport()->height()));
    bar->setRange(0, std::max(0, content - viewport()->height()));
    viewport()->update();
}

void TListView::PlaceSearchBox() {
    const QRect area = contentsRect();
    // The box takes its natural height at the top of the contents, and the viewport margin moves
    // the rows below it.
    const int height = SearchVisible() ? searchBox_->sizeHint().height() : 0;
    searchBox_->setGeometry(area.left(), area.top(), area.width(), height);
    setViewportMargins(0, height, 0, 0);
}

void TListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    PlaceSearchBox();
    // The page step and the range depend on the viewport height, hence the relayout.
    if (updateCount_ == 0) Relayout();
}

// Rounded and at least 1, so the divisions by row height in hit testing and painting never divide
// by zero.
int TListView::RowHeight() const { return std::max(1, qRound(appearance_.ItemHeight)); }

int TListView::ShownPositionOf(int index) const {
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), index);
    // The row's place among the shown rows, or -1 when the filter hides it or it does not exist.
    return at != shown_.end() && *at == index ? static_cast<int>(at - shown_.begin()) : -1;
}

// ---- hit testing

TListView::Hit TListView::HitTest(const QPoint& viewportPos) const {
    Hit hit;
    const int h = RowHeight();
    // Content coordinate: viewport y plus scroll position.
    const int y = viewportPos.y() + verticalScrollBar()->value();
    if (viewportPos.y() < 0 || y < 0 || viewportPos.x() < 0 || viewportPos.x() >= viewport()->width()) return hit;
    // With 44-pixel rows and scroll 100, viewport y 30 is content y 130, which gives position 2
    // and local y 42.
    const std::size_t position = static_cast<std::size_t>(y / h);
    if (position >= shown_.size()) return hit;
    hit.item = shown_[position];
    hit.local = QPointF(viewportPos.x(), y - static_cast<int>(position) * h);
    // Boxes are placed from the origin here, so the objects are tested in row-local coordinates.
    hit.object = ObjectAt(hit.local, viewport()->width());
    return hit;
}

// Buttons are drawn over texts, and later objects over earlier ones, so the
// search runs in the reverse of the drawing order.
int TListView::ObjectAt(const QPointF& local, double rowWidth) const {
    const auto& objects = appearance_.Objects();
    // Two passes, buttons first and then texts, each from the last object to the first.
    for (bool buttons : {true, false}) {
        for (std::size_t i = objects.size(); i-- > 0;) {
            if (appearance_.IsButton(i) != buttons) continue;
            if (appearance_.Common(i).PlaceIn(QPointF(0, 0), rowWidth).contains(local)) return static_cast<int>(i);
        }
    }
    return -1;
}

// ---- mouse

void TListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Hit hit = HitTest(event->position().toPoint());
    // Any earlier press is cleared, even when this press misses every row.
    ResetPress();
    if (hit.item < 0) return;
    // The press selects the row before any click is reported, so the click
    // handler finds the clicked row as the selected row.
    itemIndex_ = hit.item;
    pressedItem_ = hit.item;
    pressedObject_ = hit.object;
    // pressedInside_ tells whether the pointer is still over what was pressed; it drives the
    // sunken look.
    pressedInside_ = true;
    if (updateCount_ == 0) viewport()->update();
}

void TListView::mouseMoveEvent(QMouseEvent* event) {
    if (pressedItem_ < 0) return;
    const Hit hit = HitTest(event->position().toPoint());
    // Leaving the pressed object or its row raises the button again, and coming back sinks it.
    const bool inside = hit.item == pressedItem_ && hit.object == pressedObject_;
    if (inside != pressedInside_) {
        pressedInside_ = inside;
        if (updateCount_ == 0) viewport()->update();
    }
}

void TListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressedItem_ < 0) return;
    const int item = pressedItem_;
    const int object = pressedObject_;
    // The press is cleared before the handler runs, so a handler that changes the list finds no
    // leftover press.
    ResetPress();
    if (updateCount_ == 0) viewport()->update();
    const Hit hit = HitTest(event->position().toPoint());
    if (hit.item != item) return;  // released on another row: no click
    // The object counts only when press and release both fell on it.
    TListItemDrawable drawable;
    const bool onObject = object >= 0 && hit.object == object;
    if (onObject) {
        const TCommonObjectAppearance& common = appearance_.Common(static_cast<std::size_t>(object));
        drawable.Name = common.Name;
        drawable.LocalRect = common.PlaceIn(QPointF(0, 0), viewport()->width());
    }
    const TListItemClickExEvent handler = OnItemClickEx;
    if (!handler) return;
    const QPointF local = hit.local;
    // Dispatch shows any exception the handler throws. The drawable goes only with a click on an
    // object, otherwise the handler gets null; local is the row-local point.
    Application->Dispatch([&] { handler(this, item, local, onObject ? &drawable : nullptr); });
}

void TListView::ResetPress() {
    pressedItem_ = -1;
    pressedObject_ = -1;
    pressedInside_ = false;
}

// ---- painting

void TListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int h = RowHeight();
    const int offset = verticalScrollBar()->value();
    const int width = viewport()->width();
    const QRect dirty = event->rect();
    // The first row touching the dirty area: with dirty top 0, scroll 100 and 44-pixel rows,
    // painting starts at position 2 and stops at the first row below the area.
    const std::size_t first = static_cast<std::size_t>(std::max(0, (dirty.top() + offset) / h));
    for (std::size_t position = first; position < shown_.size(); ++position) {
        const QRect row(0, static_cast<int>(position) * h - offset, width, h);
        if (row.top() > dirty.bottom()) break;
        PaintRow(painter, shown_[position], row);
    }
}

void TListView::PaintRow(QPainter& painter, int item, const QRect& rowRect) {
    // The highlight is drawn first, so the separator and the objects lie over it.
    if (showSelection_ && item == itemIndex_) {
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlpha(60);
        painter.fillRect(rowRect, highlight);
    }
    painter.setPen(palette().color(QPalette::Midlight));
    painter.drawLine(rowRect.bottomLeft(), rowRect.bottomRight());

    const TListViewItem& row = items_[item];
    const auto& objects = appearance_.Objects();
    // Texts are drawn before any button, so buttons lie on top; ObjectAt searches in the reverse
    // of this order.
    for (const auto& object : objects)
        if (const auto* text = std::get_if<TTextObjectAppearance>(&object))
            PaintText(painter, *text, text->PlaceIn(rowRect.topLeft(), rowRect.width()), row.Data(text->Name));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (const auto* button = std::get_if<TTextButtonObjectAppearance>(&objects[i])) {
            // A button looks pressed only while the pointer stays over the object that was
            // pressed.
            const bool pressed = item == pressedItem_ && static_cast<int>(i) == pressedObject_ && pressedInside_;
            PaintButton(painter, *button, button->PlaceIn(rowRect.topLeft(), rowRect.width()), pressed);
        }
    }
}

namespace {
// The text cut with an ellipsis to the box's width. Only as many characters
// as the box could show are measured (none is narrower than a quarter of an
// "l"), so a text from the server of any length costs the time of its box.
QString ElidedToBox(const QFontMetrics& metrics, const QString& text, double width) {
    // A 100-pixel box with a 4-pixel "l" gives narrowest 1 and room 100 + 16 = 116; a longer text
    // is cut there and given an ellipsis before elidedText measures it.
    const double narrowest = std::max(0.25, metrics.horizontalAdvance(QLatin1Char('l')) / 4.0);
    const qsizetype room = static_cast<qsizetype>(std::max(0.0, width) / narrowest) + 16;
    const QString measured = text.size() > room ? text.left(room) + QChar(0x2026) : text;
    return metrics.elidedText(measured, Qt::ElideRight, static_cast<int>(width));
}
}  // namespace

void TListView::PaintText(QPainter& painter, const TTextObjectAppearance& object, const QRectF& box,
                          const QString& text) {
    // Empty values and empty boxes draw nothing.
    if (text.isEmpty() || box.isEmpty()) return;
    Qt::Alignment horizontal = Qt::AlignLeading;
    if (object.TextAlign == TTextAlign::Center) horizontal = Qt::AlignHCenter;
    if (object.TextAlign == TTextAlign::Trailing) horizontal = Qt::AlignTrailing;
    // A colour of 0 means "not set" and falls back to the palette's text colour.
    const QColor color = object.TextColor != 0 ? QColor::fromRgba(object.TextColor) : palette().color(QPalette::Text);
    painter.save();
    painter.setClipRect(box);
    painter.setPen(color);
    const QString shown = ElidedToBox(painter.fontMetrics(), text, box.width());
    // visualAlignment swaps leading and trailing in right-to-left layouts; the text is always
    // centred vertically.
    painter.drawText(box, static_cast<int>(QStyle::visualAlignment(layoutDirection(), horizontal) | Qt::AlignVCenter),
                     shown);
    painter.restore();
}

void TListView::PaintButton(QPainter& painter, const TTextButtonObjectAppearance& object, const QRectF& box,
                            bool pressed) {
    if (box.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(viewport());
    option.rect = box.toRect();
    // The drawn button is not a widget, so it never shows focus.
    option.state &= ~QStyle::State_HasFocus;
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.save();
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    QRect label = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed label shifts by the style's button shift, as a real push button's label does.
    if (pressed)
        label.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                        style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.setClipRect(option.rect);
    // Word wrap is used only when the object asks for it; the label is clipped to the button.
    const int flags = Qt::AlignCenter | (object.WordWrap ? Qt::TextWordWrap : 0);
    style()->drawItemText(&painter, label, flags, option.palette, true, object.Text, QPalette::ButtonText);
    painter.restore();
}
