// The preview's page area: the prepared pages one under the other, centred, at
// the chosen zoom, painted as the printer would print them.
#pragma once

#include <QWidget>
#include <vector>

#include "PreparedPage.h"

class PageCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PageCanvas(QWidget* parent = nullptr);

    // The pages are not owned and must outlive the canvas or the next call.
    void setPages(const PreparedPages* pages);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }

    // Where page `index` lies in the canvas.
    QRect pageRect(int index) const;
    // The page that covers height `y`, or the nearest one; -1 without pages.
    int pageAt(int y) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pageSizeInPixels(const PreparedPage& page) const;
    void updateSize();

    const PreparedPages* pages_ = nullptr;
    double zoom_ = 1.0;
    std::vector<int> pageTops_;  // top of each page, then the bottom of the last gap
};
