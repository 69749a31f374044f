// Writes the seed corpus of fuzz_wire from valid encodings of the sample data
// sets (run again whenever the format changes):
//   g++ -std=c++20 -Iwire -Itests/wire fuzz/wire/make_corpus.cpp tests/wire/SampleDataSets.cpp \
//       build/wire/libqzt_wire.a -lz -o /tmp/make_corpus && /tmp/make_corpus fuzz/wire/corpus
// Each file is the reader-picking byte followed by that reader's input.
#include "SampleDataSets.h"
#include "WireCodec.h"
#include <fstream>
#include <string>
using namespace wire;
static void put(const std::string& dir, const std::string& name, char pick, const std::string& body) {
    std::ofstream(dir + "/" + name, std::ios::binary) << pick << body;
}
int main(int, char** argv) {
    const std::string dir = argv[1];
    DataSet one{"", {{"QTD", ColumnKind::Int64, 0, ReadOnly}}, {{std::int64_t{42}}}};
    DataSet columnsOnly{"", {{"AU_CNPJ", ColumnKind::Text, 14, FixedWidth}}, {}};
    const DataSet sets[] = {test::everyKind(), one, columnsOnly, DataSet{}};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        const std::string binary = encodeBinary(sets[i]);
        put(dir, "binary-" + n, '\0', binary);
        put(dir, "zlib-" + n, '\1', deflateZlib(binary));
        put(dir, "base64-" + n, '\2', encodeBase64(binary));
        put(dir, "payload-" + n, '\3', encodePayload(sets[i]));
        // Streaming reader in pieces: a seed byte for the piece sizes, then the payload.
        put(dir, "pieces-" + n, '\5', std::string(1, static_cast<char>(17 * i + 3)) + encodePayload(sets[i]));
    }
    DataSet mem = test::small(); mem.name = "memTable";
    DataSet b = one; b.name = "b";
    DataSet empty = columnsOnly; empty.name = "";
    put(dir, "list-0", '\4', dataSetListToJson({mem}).dump());
    put(dir, "list-1", '\4', dataSetListToJson({b, empty}).dump());
    put(dir, "list-2", '\4', dataSetListToJson({}).dump());
}
