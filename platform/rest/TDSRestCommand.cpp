/*
 * Runs one server method over REST. Prepare builds the parameters; Execute or ExecuteCache then
 * builds a request from the inputs, sends it through the connection and streams the reply into a
 * JsonEnvelopeReader, decoding data sets when an output is TFDJSONDataSets. A status outside 200
 * to 202 raises TDSRestProtocolException; otherwise the result array fills the outputs. Each reply
 * updates the connection's session, and an error drops it.
 */
#include "TDSRestCommand.h"

#include "EJSONParseException.h"
#include "ENetHTTPClientException.h"
#include "JsonEnvelopeReader.h"
#include "JsonReplyParser.h"
#include "PercentEncoding.h"
#include "TDSRestConnection.h"
#include "ReplyPayloadDecoder.h"
#include "TDSRestProtocolException.h"
#include "TJSONMarshal.h"
#include "TJSONUnMarshal.h"

namespace {

// Dumps compact text, and invalid UTF-8 is replaced rather than raising.
std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Only 200, 201 and 202 count as success; any other status, 204 or a redirect included, is handled
// as an error.
bool isSuccess(int status) { return status >= 200 && status <= 202; }

// The text of an error member: a JSON text as itself, anything else as its JSON text.
QString memberText(const nlohmann::ordered_json& value) {
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : jsonText(value));
}

// Status text, then ":" CR LF and the body's "error" member (else its "SessionExpired").
QString protocolMessage(const rest::HttpReply& reply) {
    QString message = QString::fromStdString(reply.statusText);
    nlohmann::ordered_json body;
    // A body that is not acceptable JSON, or is not an object, leaves just the status text.
    try {
        body = rest::JsonReplyParser::parse(reply.body);
    } catch (const EJSONParseException&) {
        return message;
    }
    if (!body.is_object()) return message;
    for (const char* member : {"error", "SessionExpired"}) {
        const auto found = body.find(member);
        if (found != body.end()) return message + QStringLiteral(":\r\n") + memberText(*found);
    }
    return message;
}

}  // namespace

TDSRestCommand::TDSRestCommand(TDSRestConnection* connection) : connection_(connection) {}

TDSRestCommand::~TDSRestCommand() = default;

void TDSRestCommand::Prepare(std::span<const TDSRestParameterMetaData> metaData) {
    parameters_.Clear();
    int ordinal = 0;
    for (const TDSRestParameterMetaData& record : metaData) parameters_.Add(TDSRestParameter(record, ordinal++));
}

void TDSRestCommand::Execute(const QString& requestFilter) { execute(requestFilter, false); }

void TDSRestCommand::ExecuteCache(const QString& requestFilter) { execute(requestFilter, true); }

std::unique_ptr<TJSONMarshal> TDSRestCommand::GetJSONMarshaler() const { return std::make_unique<TJSONMarshal>(); }

std::unique_ptr<TJSONUnMarshal> TDSRestCommand::GetJSONUnMarshaler() const {
    return std::make_unique<TJSONUnMarshal>();
}

// Only the first dot becomes a slash, and double quotes become %22; Svc.Echo.x gives Svc/Echo.x.
std::string TDSRestCommand::methodPath() const {
    std::string path;
    bool dotReplaced = false;
    for (const char c : text_.toStdString()) {
        if (c == '.' && !dotReplaced) {
            path += '/';
            dotReplaced = true;
        } else if (c == '"') {
            path += "%22";
        } else {
            path += c;
        }
    }
    return path;
}

rest::HttpRequest TDSRestCommand::buildRequest(const QString& requestFilter, bool cacheMode) const {
    if (!connection_) throw Exception(QStringLiteral("The command has no connection"));
    rest::HttpRequest request;
    request.method = requestType_.toUpper().toStdString();
    // The URL ends with a slash after the method and after each input placed in the path.
    request.url = connection_->restBaseUrl() + methodPath() + "/";

    std::vector<const TDSRestParameter*> inputs;
    for (const TDSRestParameter& parameter : parameters_)
        if (parameter.IsInput()) inputs.push_back(&parameter);

    // A GET carries every input in the path; a POST only those before the first JSON-valued one.
    const bool post = request.method == "POST";
    std::size_t next = 0;
    for (; next < inputs.size() && !(post && inputs[next]->IsJSONValued()); ++next)
        request.url += rest::percentEncode(inputs[next]->pathText()) + "/";
    // A POST with inputs A, B (JSON-valued) and C puts A in the path and sends
    // {"_parameters":[B,C]}; with only A and B, B's JSON is the whole body. A GET places every
    // input in the path, so neither branch runs.
    if (next + 1 == inputs.size()) {
        request.body = jsonText(inputs[next]->GetJSONValue());
    } else if (next < inputs.size()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (; next < inputs.size(); ++next) list.push_back(inputs[next]->GetJSONValue());
        request.body = jsonText(nlohmann::ordered_json{{"_parameters", std::move(list)}});
    }
    // The filter is appended as given, without encoding.
    if (!requestFilter.isEmpty()) request.url += "?" + requestFilter.toStdString();

    request.headers = {
        cacheMode ? "Accept: application/rest" : "Accept: application/JSON",
        "Content-Type: text/plain;charset=UTF-8",
        "If-Modified-Since: Mon, 1 Oct 1990 05:00:00 GMT",
        "Connection: Keep-Alive",
    };
    if (const QString session = connection_->SessionID(); !session.isEmpty())
        request.headers.push_back("Pragma: dssession=" + session.toStdString());
    return request;
}

bool TDSRestCommand::returnsDataSets() const {
    for (const TDSRestParameter& parameter : parameters_)
        if (parameter.IsOutput() && parameter.TypeName() == QLatin1String("TFDJSONDataSets")) return true;
    return false;
}

void TDSRestCommand::execute(const QString& requestFilter, bool cacheMode) {
    // Releases objects owned from the previous run and clears output-only parameters, so a reply
    // without results leaves them null.
    ownedObjects_.clear();
    for (TDSRestParameter& parameter : parameters_)
        if (parameter.IsOutput() && !parameter.IsInput()) parameter.SetNull();

    const rest::HttpRequest request = buildRequest(requestFilter, cacheMode);
    // Data sets are decoded while the reply arrives; the rest of a reply is small.
    const bool decodes = returnsDataSets() && !cacheMode;
    const std::size_t bound = connection_->MaxReplyBytes();
    rest::ReplyPayloadDecoder payloads(connection_->PayloadLimits());
    // One bound covers the envelope text on success and the whole error body otherwise; without a
    // decoder, payload strings count against it too.
    rest::JsonEnvelopeReader envelope(bound, decodes ? &payloads : nullptr);
    std::string errorBody;
    bool sessionTaken = false;
    // The sink sees the status along with each piece, so a success body is parsed as it arrives
    // while an error body is only collected.
    const rest::BodySink sink = [&](const rest::HttpReply& head, std::string_view bytes) {
        if (!sessionTaken) {
            connection_->rememberSession(head);  // also when the body then fails
            sessionTaken = true;
        }
        if (isSuccess(head.status)) {
            envelope.feed(bytes);
        } else {
            // Written as a subtraction so the sum cannot overflow; errorBody never exceeds bound,
            // so bound - size cannot wrap.
            if (bytes.size() > bound - errorBody.size())
                throw ENetHTTPClientException(QStringLiteral("Reply refused: its body is larger than %1 bytes").arg(bound));
            errorBody.append(bytes);
        }
    };
    rest::HttpReply reply = connection_->send(request, sink, !decodes);
    // Runs again on the finished reply, which also covers a reply whose sink never ran.
    connection_->rememberSession(reply);
    if (!isSuccess(reply.status)) {
        // An error reply drops the session before raising, and the collected error body is put
        // back into the reply for the message.
        connection_->dropSession();
        reply.body = std::move(errorBody);
        throw TDSRestProtocolException(reply.status, protocolMessage(reply));
    }
    // A blank success body sets no output.
    std::optional<nlohmann::ordered_json> body = envelope.finish();
    if (body) feedResults(std::move(*body), decodes ? payloads.decoded() : nullptr);
}

// Bodies that are not an object, or have no result array, leave the outputs untouched.
void TDSRestCommand::feedResults(nlohmann::ordered_json body, const std::shared_ptr<rest::DecodedDataSets>& decoded) {
    if (!body.is_object()) return;
    const auto found = body.find("result");
    if (found == body.end() || !found->is_array()) return;
    nlohmann::ordered_json& results = *found;

    std::vector<TDSRestParameter*> outputs;
    for (TDSRestParameter& parameter : parameters_)
        if (parameter.IsOutput()) outputs.push_back(&parameter);
    // One element goes to every output; a longer array gives its elements one by one.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // With three outputs and result [x], the first two get copies and the last gets x moved;
        // with result [a, b] the third output is left unset.
        if (results.size() == 1)
            outputs[i]->SetJSONValue(i + 1 == outputs.size() ? std::move(results[0]) : results[0], decoded);
        else if (i < results.size())
            outputs[i]->SetJSONValue(std::move(results[i]), decoded);
    }
}
