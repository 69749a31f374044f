// Draws the page thumbnails of the report preview. A page is rendered the
// first time its thumbnail is painted, not when the preview opens: a long
// report opens without rendering every page at thumbnail size, and the
// thumbnails are seldom all looked at. The list lays its items out from the
// icon each item holds (blank, of the thumbnail's size), so the layout is
// the same as with the rendered pages.
#pragma once

#include <QIcon>
#include <QImage>
#include <QStyledItemDelegate>
#include <functional>
#include <map>

class ThumbnailDelegate : public QStyledItemDelegate {
public:
    using Render = std::function<QImage(int row)>;

    ThumbnailDelegate(Render render, QObject* parent = nullptr);

    // Forgets the rendered thumbnails (the pages changed).
    void clear() { rendered_.clear(); }
    // A blank icon of the given size (that of a rendered page) for an item.
    QIcon Placeholder(const QSize& imageSize);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Render render_;
    mutable std::map<int, QIcon> rendered_;
    std::map<std::pair<int, int>, QIcon> blanks_;
    mutable bool measuring_ = false;
};
