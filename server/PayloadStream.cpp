/*
 * Streams a query's rows out as the JSON reply. start begins a 200 reply, writes the JSON prefix
 * and creates a PayloadWriter whose Base64 output goes straight to the reply. row feeds each row
 * to that writer, and finish flushes the payload, writes the suffix and ends the reply. start must
 * run before row and finish. A write the reply refuses throws ReplyAbandoned, which stops the
 * query.
 */
#include "PayloadStream.h"

#include "PayloadWriter.h"
#include "WireCodec.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <thread>

namespace server {

namespace {

constexpr const char* kDataSetName = "Resultado";

// The reply for a payload text of "@": the JSON before and after it.
std::pair<std::string, std::string> splitAroundPayload() {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["FDataSets"] = nlohmann::ordered_json::object({{kDataSetName, "@"}});
    nlohmann::ordered_json list = nlohmann::ordered_json::object();
    list["type"] = wire::kDataSetListType;
    list["id"] = 1;
    list["fields"] = std::move(fields);
    nlohmann::ordered_json reply;
    reply["result"] = nlohmann::ordered_json::array({std::move(list)});
    const std::string text = reply.dump();
    // The JSON is dumped once with "@" as the payload string. The cut falls just after its opening
    // quote and just before its closing quote, so both quotes stay in prefix and suffix and the
    // Base64 text fills the string: ...{"Resultado":"@"}... gives ...{"Resultado":" and "}...
    const std::size_t at = text.find("\"@\"") + 1;
    return {text.substr(0, at), text.substr(at + 1)};
}

const std::pair<std::string, std::string>& aroundPayload() {
    // Built once, on first use; initialization of a function-local static is thread-safe.
    static const auto parts = splitAroundPayload();
    return parts;
}

// Shared by every reply of the process; its threads start with the first
// reply larger than one piece.
wire::DeflatePool& compressionPool() {
    static wire::DeflatePool pool(PayloadStream::compressionThreads());
    return pool;
}

}  // namespace

std::size_t PayloadStream::compressionThreads() {
    // With 8 hardware threads this gives 4. With 2 or 3, or with 0 when the count is unknown, it
    // gives 2.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency() / 2);
}

PayloadStream::PayloadStream(ReplyWriter& reply) : reply_(reply) {}

PayloadStream::~PayloadStream() = default;

const std::string& PayloadStream::prefix() { return aroundPayload().first; }

const std::string& PayloadStream::suffix() { return aroundPayload().second; }

void PayloadStream::send(std::string_view bytes) {
    if (!reply_.write(bytes)) throw ReplyAbandoned();
}

void PayloadStream::start(const std::vector<wire::Column>& columns) {
    writer_ = std::make_unique<wire::PayloadWriter>(
        columns, [this](std::string_view base64Text) { send(base64Text); }, kCompressionLevel, compressionPool());
    started_ = true;
    reply_.begin(200);
    send(prefix());
}

void PayloadStream::row(const wire::Row& row) { writer_->addRow(row); }

void PayloadStream::finish() {
    writer_->finish();
    send(suffix());
    reply_.end();
}

}  // namespace server
