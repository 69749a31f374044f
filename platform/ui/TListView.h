// A list of rows drawn from an item appearance: each row shows its named text
// values in text objects and carries text buttons, all at fixed places in the
// row. A press on a row selects it; the release on the same row raises the
// item-click event with the object under the click.
//
// Filtering: with the search box shown, the rows shown are those with a value
// that contains the search text, ignoring letter case. The filter is a view
// only: Items() and ItemIndex() always address all rows in the order they
// were added, whether shown or not. A click reports the row's index among all
// rows; a selected row that the filter hides stays selected.
#pragma once

#include <QAbstractScrollArea>
#include <QPointF>
#include <functional>
#include <vector>

#include "TItemAppearance.h"
#include "TListItemDrawable.h"
#include "TListViewItems.h"

class QLineEdit;

class TListView : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool searchVisible READ SearchVisible WRITE setSearchVisible)
    Q_PROPERTY(bool showSelection READ ShowSelection WRITE setShowSelection)

public:
    // Sender is the list view; ItemIndex the clicked row among all rows;
    // LocalClickPos relative to the row's top-left corner; ItemObject the
    // object under the click, or nullptr where the row has none. ItemObject
    // is valid only during the call.
    using TListItemClickExEvent = std::function<void(QObject* Sender, int ItemIndex, const QPointF& LocalClickPos,
                                                     const TListItemDrawable* ItemObject)>;

    explicit TListView(QWidget* parent = nullptr);
    ~TListView() override;

    TListViewItems& Items() { return items_; }
    const TListViewItems& Items() const { return items_; }

    const TItemAppearance& ItemAppearance() const { return appearance_; }
    void setItemAppearance(const TItemAppearance& appearance);

    // The selected row, -1 when none. Setting an index outside the rows
    // selects none; selecting a row by code scrolls it into view.
    int ItemIndex() const { return itemIndex_; }
    void setItemIndex(int index);

    // False: the selected row is not highlighted (it stays selected).
    bool ShowSelection() const { return showSelection_; }
    void setShowSelection(bool show);

    // The search box above the rows. Hiding it clears its text.
    bool SearchVisible() const;
    void setSearchVisible(bool visible);

    // Suspends repainting and relayout until the matching EndUpdate; nests.
    void BeginUpdate();
    void EndUpdate();

    // Scrolls the row (index among all rows) into view when it is shown.
    void ScrollTo(int index);

    // Indexes (among all rows) of the rows the filter lets through, in order.
    const std::vector<int>& ShownItemIndexes() const { return shown_; }

    TListItemClickExEvent OnItemClickEx;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TListViewItems;

    struct Hit {
        int item = -1;    // among all rows
        int object = -1;  // among the appearance's objects
        QPointF local;    // relative to the row's top-left corner
    };

    void ItemAdded(int index);
    void ItemChanged(int index);
    void ItemsCleared();

    void SetFilter(const QString& text);
    void Changed();
    void Relayout();
    void PlaceSearchBox();
    int RowHeight() const;
    int ShownPositionOf(int index) const;
    Hit HitTest(const QPoint& viewportPos) const;
    int ObjectAt(const QPointF& local, double rowWidth) const;
    void PaintRow(QPainter& painter, int item, const QRect& rowRect);
    void PaintText(QPainter& painter, const TTextObjectAppearance& object, const QRectF& box, const QString& text);
    void PaintButton(QPainter& painter, const TTextButtonObjectAppearance& object, const QRectF& box, bool pressed);
    void ResetPress();

    TListViewItems items_;
    TItemAppearance appearance_;
    QLineEdit* searchBox_;
    QString filter_;
    std::vector<int> shown_;  // sorted indexes of the rows the filter shows
    int itemIndex_ = -1;
    bool showSelection_ = true;
    int updateCount_ = 0;
    int pendingScroll_ = -1;
    // The press in progress: row, object, and whether the pointer is still on it.
    int pressedItem_ = -1;
    int pressedObject_ = -1;
    bool pressedInside_ = false;
};
