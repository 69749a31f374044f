// A text object of a list row: draws the row's value stored under its name.
#pragma once

#include "TCommonObjectAppearance.h"

class TTextObjectAppearance : public TCommonObjectAppearance {
public:
    TTextAlign TextAlign = TTextAlign::Leading;
    TAlphaColor TextColor = 0;  // 0: the style's text colour
};
