// Description of one parameter of a server method, as the proxy declares it.
#pragma once

#include <string_view>

struct TDSRestParameterMetaData {
    std::string_view Name;      // as the server declares it; empty for the return value
    int Direction = 0;          // TDBXParameterDirections
    int DBXType = 0;            // TDBXDataTypes
    std::string_view TypeName;  // "string", "String", "Boolean", "TFDJSONDataSets", "TJSONObject"
};

namespace TDBXParameterDirections {
inline constexpr int InParameter = 1;
inline constexpr int OutParameter = 2;
inline constexpr int InOutParameter = 3;
inline constexpr int ReturnParameter = 4;
}  // namespace TDBXParameterDirections

namespace TDBXDataTypes {
inline constexpr int BooleanType = 4;
inline constexpr int WideStringType = 26;
inline constexpr int JsonValueType = 37;  // an object that travels as JSON
}  // namespace TDBXDataTypes
