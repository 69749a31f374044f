// A push button drawn in every list row, with the same caption in each row.
#pragma once

#include "TCommonObjectAppearance.h"

class TTextButtonObjectAppearance : public TCommonObjectAppearance {
public:
    QString Text;          // the caption
    bool WordWrap = false; // wrap the caption inside the button
};
