/*
 * Turns a data-set list into its wire JSON through the wire codec.
 */
#include "TJSONMarshal.h"

#include "WireCodec.h"

nlohmann::ordered_json TJSONMarshal::Marshal(const TFDJSONDataSets& list) const {
    return wire::dataSetListToJson(list.DataSets());
}
