// The object of a list row under a click, as the item-click event reports it.
#pragma once

#include <QRectF>
#include <QString>

class TListItemDrawable {
public:
    QString Name;
    QRectF LocalRect;  // its box, relative to the row's top-left corner
};
