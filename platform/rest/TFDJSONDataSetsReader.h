// Reading access to a data-set list; a nil list raises EFDDataListError.
#pragma once

#include "TFDJSONDataSets.h"

class TFDJSONDataSetsReader {
public:
    // Number of data sets in the list.
    static int GetListCount(const TFDJSONDataSets* list);
    // The data set at a 0-based position.
    static const wire::DataSet& GetListValue(const TFDJSONDataSets* list, int index);
};
