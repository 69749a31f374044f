// Encoding of data sets on the wire:
//   binary storage format  <->  zlib stream (window bits 15)  <->  Base64 text,
// and the JSON data-set list that carries such payloads by name.
// Every decoder checks lengths and counts before use and throws wire::WireError.
#pragma once

#include "DataSet.h"

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Upper bound on inflated payloads; a stream that would inflate past it is
// refused. A month of 150,000 documents is about 1.3 GB of XML.
inline constexpr std::size_t kMaxInflatedBytes = std::size_t{4} << 30;  // 4 GiB

// Bounds of one data set, checked by the encoder and the decoder alike. A null
// cell costs one bit on the wire but a whole Value in memory, so the number of
// cells (rows x columns) is bounded to keep a small payload from claiming gigabytes.
inline constexpr std::size_t kMaxColumns = 4096;
inline constexpr std::size_t kMaxCells = std::size_t{1} << 24;

// The "type" member of a data-set list object.
inline constexpr const char* kDataSetListType = "Data.FireDACJSONReflect.TFDJSONDataSets";

// Binary storage format (docs/wire-format.md). The data set's name does not
// travel in it: decodeBinary returns an empty name. Both throw WireError.
std::string encodeBinary(const DataSet& dataSet);
DataSet decodeBinary(std::string_view bytes);

// zlib (RFC 1950, window bits 15) and Base64 (RFC 4648, with padding).
std::string deflateZlib(std::string_view bytes);
std::string inflateZlib(std::string_view stream, std::size_t maxBytes = kMaxInflatedBytes);
std::string encodeBase64(std::string_view bytes);
std::string decodeBase64(std::string_view text);

// Whole chain: data set -> binary -> zlib -> Base64, and back, through
// PayloadWriter and PayloadReader. encodePayload refuses a data set whose
// binary form exceeds kMaxInflatedBytes, which no reader would accept.
std::string encodePayload(const DataSet& dataSet);
DataSet decodePayload(std::string_view base64Text);

// The data-set list object: {"type": ..., "id": ..., "fields": {..., data sets by name in order}}.
// Data set names become member names; the list keeps its order. Two data sets
// of the same name would collapse into one member: that throws WireError.
nlohmann::ordered_json dataSetListToJson(const std::vector<DataSet>& dataSets);
// Reads the data sets of a list object in order; members whose value is not a
// JSON string are skipped. Throws WireError for a value that is not such an object
// or a payload that cannot be decoded.
std::vector<DataSet> dataSetListFromJson(const nlohmann::ordered_json& list);

}  // namespace wire
