// The binary entry points and the whole payload chain.
#include "WireCodec.h"

#include "DataSetDecoder.h"
#include "DataSetEncoder.h"

namespace wire {

std::string encodeBinary(const DataSet& dataSet) { return DataSetEncoder(dataSet).encode(); }

DataSet decodeBinary(std::string_view bytes) { return DataSetDecoder(bytes).decode(); }

std::string encodePayload(const DataSet& dataSet) {
    const std::string binary = encodeBinary(dataSet);
    if (binary.size() > kMaxInflatedBytes)
        throw WireError("data set of " + std::to_string(binary.size()) + " bytes exceeds the payload limit of " +
                        std::to_string(kMaxInflatedBytes) + " bytes");
    return encodeBase64(deflateZlib(binary));
}

DataSet decodePayload(std::string_view base64Text) {
    return decodeBinary(inflateZlib(decodeBase64(base64Text), kMaxInflatedBytes));
}

}  // namespace wire
