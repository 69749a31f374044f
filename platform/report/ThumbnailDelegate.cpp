#include "ThumbnailDelegate.h"

#include <QPixmap>

ThumbnailDelegate::ThumbnailDelegate(Render render, QObject* parent)
    : QStyledItemDelegate(parent), render_(std::move(render)) {}

QIcon ThumbnailDelegate::Placeholder(const QSize& imageSize) {
    // One blank per size, shared by every item: a report of a thousand pages
    // holds one blank, not a thousand.
    QIcon& icon = blanks_[{imageSize.width(), imageSize.height()}];
    if (icon.isNull()) {
        QPixmap blank(imageSize);
        blank.fill(Qt::white);
        icon = QIcon(blank);
    }
    return icon;
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    measuring_ = true;  // the size comes from the item's own icon; nothing is rendered for it
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    measuring_ = false;
    return size;
}

void ThumbnailDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    if (measuring_ || !render_) return;
    auto found = rendered_.find(index.row());
    if (found == rendered_.end())
        found = rendered_.emplace(index.row(), QIcon(QPixmap::fromImage(render_(index.row())))).first;
    option->icon = found->second;
}
