// One server method call over a REST connection: request type, method text,
// parameters prepared from the method's metadata, and the result objects it
// owns, which it frees before its next execution and when it goes.
#pragma once

#include "DecodedDataSets.h"
#include "HttpClient.h"
#include "TDSRestParameterList.h"
#include "TDSRestParameterMetaData.h"

#include <QString>
#include <memory>
#include <span>
#include <vector>

class TDSRestConnection;
class TJSONMarshal;
class TJSONUnMarshal;

class TDSRestCommand {
public:
    explicit TDSRestCommand(TDSRestConnection* connection);
    ~TDSRestCommand();
    TDSRestCommand(const TDSRestCommand&) = delete;
    TDSRestCommand& operator=(const TDSRestCommand&) = delete;

    TDSRestConnection* Connection() const { return connection_; }
    // "GET" or "POST".
    QString RequestType() const { return requestType_; }
    void setRequestType(const QString& type) { requestType_ = type; }
    // The server method, such as "TServerMethods1.SelectCloud".
    QString Text() const { return text_; }
    void setText(const QString& text) { text_ = text; }

    // Creates one parameter per record, ordinal = position in the array.
    void Prepare(std::span<const TDSRestParameterMetaData> metaData);
    TDSRestParameterList& Parameters() { return parameters_; }
    const TDSRestParameterList& Parameters() const { return parameters_; }

    // Sends the request and feeds the reply's results into the output and return
    // parameters. A non-empty request filter is appended to the URL as its query.
    // When the command returns data sets, their payloads are decoded while the
    // reply arrives and travel beside the parameters' JSON (DecodedDataSets).
    // Raises ENetHTTPClientException (no complete reply), TDSRestProtocolException
    // (status other than 200-202), EJSONParseException (a body that is not JSON)
    // or wire::WireError (a payload that cannot be decoded).
    void Execute(const QString& requestFilter = QString());
    // The same request asking for a cached result (Accept "application/rest").
    void ExecuteCache(const QString& requestFilter = QString());

    // Registers an object to be freed before the next execution and with the command.
    template <class T>
    void FreeOnExecute(T* object) {
        if (object) ownedObjects_.push_back(std::shared_ptr<void>(object));
    }

    std::unique_ptr<TJSONMarshal> GetJSONMarshaler() const;
    std::unique_ptr<TJSONUnMarshal> GetJSONUnMarshaler() const;

private:
    rest::HttpRequest buildRequest(const QString& requestFilter, bool cacheMode) const;
    void execute(const QString& requestFilter, bool cacheMode);
    std::string methodPath() const;
    bool returnsDataSets() const;
    void feedResults(nlohmann::ordered_json body, const std::shared_ptr<rest::DecodedDataSets>& decoded);

    TDSRestConnection* connection_;
    QString requestType_ = QStringLiteral("GET");
    QString text_;
    TDSRestParameterList parameters_;
    std::vector<std::shared_ptr<void>> ownedObjects_;
};
