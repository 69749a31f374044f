/*
 * Places an object's box in a row from its alignment, offsets and size.
 */
#include "TCommonObjectAppearance.h"

QRectF TCommonObjectAppearance::PlaceIn(const QPointF& rowTopLeft, double rowWidth) const {
    double x = PlaceOffsetX;
    switch (Align) {
    case TListItemAlign::Leading: break;
    // In a 200-wide row, a 40-wide object gets x = 80 plus PlaceOffsetX.
    case TListItemAlign::Center: x += (rowWidth - Width) / 2; break;
    case TListItemAlign::Trailing: x += rowWidth - Width; break;
    }
    return QRectF(rowTopLeft.x() + x, rowTopLeft.y() + PlaceOffsetY, Width, Height);
}
