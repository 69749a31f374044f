// The thumbnails of the preview are rendered when painted, once each, and
// never for laying the list out.
#include <QCoreApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include "ThumbnailDelegate.h"

TEST(ThumbnailDelegate, RendersAPageWhenItIsFirstPaintedOnly) {
    std::vector<int> rendered;
    QListWidget list;
    list.setViewMode(QListView::IconMode);
    list.setIconSize(QSize(120, 170));
    auto* delegate = new ThumbnailDelegate(
        [&](int row) {
            rendered.push_back(row);
            QImage page(100, 140, QImage::Format_RGB32);
            page.fill(Qt::black);
            return page;
        },
        &list);
    list.setItemDelegate(delegate);
    for (int i = 0; i < 50; ++i)
        list.addItem(new QListWidgetItem(delegate->Placeholder(QSize(100, 140)), QString::number(i + 1)));
    list.resize(200, 400);
    list.doItemsLayout();
    EXPECT_TRUE(rendered.empty());  // laid out from the placeholders alone

    list.show();
    QCoreApplication::processEvents();
    const QImage shot = list.viewport()->grab(list.visualItemRect(list.item(0))).toImage();
    int black = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) black += shot.pixel(x, y) == qRgb(0, 0, 0);
    EXPECT_GT(black, 100 * 100);  // the rendered page, not the white placeholder
    ASSERT_FALSE(rendered.empty());
    EXPECT_EQ(rendered.front(), 0);
    EXPECT_LT(rendered.size(), 50u);  // rows out of sight are not rendered

    const size_t before = rendered.size();
    list.viewport()->grab();
    EXPECT_EQ(rendered.size(), before);  // painted again from the rendered thumbnails
    delegate->clear();
    list.viewport()->grab();
    EXPECT_GT(rendered.size(), before);
}
