/*
 * Appends a renamed copy of a data set to the list; the caller's data set keeps its own name.
 */
#include "TFDJSONDataSetsWriter.h"

#include "EFDDataListError.h"

void TFDJSONDataSetsWriter::ListAdd(TFDJSONDataSets* list, const QString& name, const wire::DataSet& dataSet) {
    if (!list) throw EFDDataListError(QStringLiteral("Cannot write. List is nil"));
    wire::DataSet copy = dataSet;
    copy.name = name.toStdString();
    list->DataSets().push_back(std::move(copy));
}
