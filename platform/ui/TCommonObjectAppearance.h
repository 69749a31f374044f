// What every object of a list row's appearance shares: its name, its size and
// where it sits in the row. Places are in logical pixels from the row's
// top-left corner; an object aligned against the trailing (right) edge or the
// centre is placed from there and then moved by its offset.
#pragma once

#include <QRectF>
#include <QString>
#include <cstdint>

// An ARGB colour (0xAARRGGBB). 0 means "not set": the style's default is used.
using TAlphaColor = std::uint32_t;

// Alignment of a text inside its object's box.
enum class TTextAlign { Leading, Center, Trailing };

// Horizontal anchor of an object in its row.
enum class TListItemAlign { Leading, Center, Trailing };

class TCommonObjectAppearance {
public:
    QString Name;
    double Width = 0;
    double Height = 0;
    TListItemAlign Align = TListItemAlign::Leading;
    double PlaceOffsetX = 0;
    double PlaceOffsetY = 0;

    // The object's box inside a row of the given width whose top-left corner is
    // at `rowTopLeft`.
    QRectF PlaceIn(const QPointF& rowTopLeft, double rowWidth) const;
};
