// Base of the generated server proxies: the connection they call through
// (not owned), whether they own the objects that pass through them, and the
// two slots that hold a JSON marshaller or unmarshaller during one conversion.
#pragma once

#include "TJSONMarshal.h"
#include "TJSONUnMarshal.h"

#include <memory>

class TDSRestConnection;

class TDSAdminRestClient {
public:
    explicit TDSAdminRestClient(TDSRestConnection* ARestConnection);
    TDSAdminRestClient(TDSRestConnection* ARestConnection, bool AInstanceOwner);
    virtual ~TDSAdminRestClient();
    TDSAdminRestClient(const TDSAdminRestClient&) = delete;
    TDSAdminRestClient& operator=(const TDSAdminRestClient&) = delete;

    TDSRestConnection* Connection() const { return FConnection; }
    bool InstanceOwner() const { return FInstanceOwner; }

protected:
    bool FInstanceOwner;
    TDSRestConnection* FConnection;
    std::unique_ptr<TJSONMarshal> FMarshal;
    std::unique_ptr<TJSONUnMarshal> FUnMarshal;
};
