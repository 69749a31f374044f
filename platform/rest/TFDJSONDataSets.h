// An ordered list of named data sets, as the server's methods return them.
// Each data set carries its name (wire::DataSet::name).
#pragma once

#include "DataSet.h"

#include <vector>

class TFDJSONDataSets {
public:
    TFDJSONDataSets() = default;
    explicit TFDJSONDataSets(std::vector<wire::DataSet> dataSets) : dataSets_(std::move(dataSets)) {}

    const std::vector<wire::DataSet>& DataSets() const { return dataSets_; }
    std::vector<wire::DataSet>& DataSets() { return dataSets_; }

private:
    std::vector<wire::DataSet> dataSets_;
};
