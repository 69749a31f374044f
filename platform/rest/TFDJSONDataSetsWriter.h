// Filling a data-set list that goes to the server as an argument.
#pragma once

#include "TFDJSONDataSets.h"

#include <QString>

class TFDJSONDataSetsWriter {
public:
    // Appends a copy of the data set under the given name; a nil list raises EFDDataListError.
    static void ListAdd(TFDJSONDataSets* list, const QString& name, const wire::DataSet& dataSet);
};
