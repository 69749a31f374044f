/*
 * The constructors only store the connection and the ownership flag; the one-argument form sets
 * instance ownership to true.
 */
#include "TDSAdminRestClient.h"

TDSAdminRestClient::TDSAdminRestClient(TDSRestConnection* ARestConnection)
    : TDSAdminRestClient(ARestConnection, true) {}

TDSAdminRestClient::TDSAdminRestClient(TDSRestConnection* ARestConnection, bool AInstanceOwner)
    : FInstanceOwner(AInstanceOwner), FConnection(ARestConnection) {}

TDSAdminRestClient::~TDSAdminRestClient() = default;
