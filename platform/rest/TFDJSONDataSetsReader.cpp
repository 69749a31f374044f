/*
 * Gives static read access to a data-set list. Every call first turns a null list into
 * EFDDataListError through checked, and positions are checked before indexing.
 */
#include "TFDJSONDataSetsReader.h"

#include "EFDDataListError.h"

namespace {
const TFDJSONDataSets& checked(const TFDJSONDataSets* list) {
    if (!list) throw EFDDataListError(QStringLiteral("Cannot read. List is nil"));
    return *list;
}
}  // namespace

int TFDJSONDataSetsReader::GetListCount(const TFDJSONDataSets* list) {
    return static_cast<int>(checked(list).DataSets().size());
}

const wire::DataSet& TFDJSONDataSetsReader::GetListValue(const TFDJSONDataSets* list, int index) {
    const auto& dataSets = checked(list).DataSets();
    // The negative test comes before the cast to size_t, so -1 cannot wrap into a large index.
    if (index < 0 || static_cast<std::size_t>(index) >= dataSets.size())
        throw EFDDataListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return dataSets[static_cast<std::size_t>(index)];
}

wire::DataSet& TFDJSONDataSetsReader::GetListValue(TFDJSONDataSets* list, int index) {
    // Reuses the const lookup and its checks, then removes const again, since the caller's list is
    // non-const.
    return const_cast<wire::DataSet&>(GetListValue(static_cast<const TFDJSONDataSets*>(list), index));
}
