// Reading access to a data-set list; a nil list raises EFDDataListError.
#pragma once

#include "TFDJSONDataSets.h"

class TFDJSONDataSetsReader {
public:
    // Number of data sets in the list.
    static int GetListCount(const TFDJSONDataSets* list);
    // The data set at a 0-based position.
    static const wire::DataSet& GetListValue(const TFDJSONDataSets* list, int index);
    // The same for a list the caller may take the data set from (std::move).
    static wire::DataSet& GetListValue(TFDJSONDataSets* list, int index);
};
