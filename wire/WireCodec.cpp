// The binary entry points and the whole payload chain, on top of the streaming
// encoder, decoder, writer and reader.
#include "WireCodec.h"

#include "BinaryFormat.h"
#include "DataSetDecoder.h"
#include "DataSetEncoder.h"
#include "PayloadReader.h"
#include "PayloadWriter.h"

namespace wire {

std::string encodeBinary(const DataSet& dataSet) {
    format::checkShape(dataSet.columns.size(), dataSet.rows.size());
    DataSetEncoder encoder(dataSet.columns);
    for (const Row& row : dataSet.rows) {
        encoder.addRow(row);
        if (encoder.blockFull()) encoder.closeBlock();
    }
    encoder.finish();
    return encoder.takeOutput();
}

DataSet decodeBinary(std::string_view bytes) {
    // The bytes are all there: a length beyond them is refused at once.
    DataSetDecoder decoder(PayloadLimits{bytes.size(), kMaxCells});
    decoder.feed(bytes);
    return decoder.finish();
}

std::string encodePayload(const DataSet& dataSet) {
    format::checkShape(dataSet.columns.size(), dataSet.rows.size());
    std::string text;
    PayloadWriter writer(dataSet.columns, [&](std::string_view piece) { text.append(piece); });
    for (const Row& row : dataSet.rows) writer.addRow(row);
    writer.finish();
    return text;
}

DataSet decodePayload(std::string_view base64Text) {
    PayloadReader reader;
    reader.feed(base64Text);
    return reader.finish();
}

}  // namespace wire
