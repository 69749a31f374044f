// One item ("det") of an NF-e document.
#pragma once

#include "TProd.h"

class TDetCollectionItem {
public:
    TProd Prod;
};
