// Connection to a DataSnap-style REST server: where requests go, their
// time-outs, and the session id the server hands out. It creates its HTTP
// client on the first request and keeps it, so one TCP connection serves
// every request while the server keeps it alive. Commands refer to their
// connection, which must outlive them.
#pragma once

#include "HttpClient.h"
#include "PayloadReader.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <string>

class TDSRestCommand;

class TDSRestConnection {
public:
    TDSRestConnection();
    ~TDSRestConnection();
    TDSRestConnection(const TDSRestConnection&) = delete;
    TDSRestConnection& operator=(const TDSRestConnection&) = delete;

    QString Host() const { return host_; }
    void setHost(const QString& host) { host_ = host; }
    // The URL names the port only when it is above 0.
    int Port() const { return port_; }
    void setPort(int port) { port_ = port; }
    QString Protocol() const { return protocol_; }
    void setProtocol(const QString& protocol) { protocol_ = protocol; }
    QString Context() const { return context_; }
    void setContext(const QString& context) { context_ = context; }
    QString RESTContext() const { return restContext_; }
    void setRESTContext(const QString& context) { restContext_ = context; }
    QString CacheContext() const { return cacheContext_; }
    void setCacheContext(const QString& context) { cacheContext_ = context; }
    // Milliseconds; see rest::HttpLimits for what they bound.
    int ConnectTimeout() const { return limits_.connectTimeoutMs; }
    void setConnectTimeout(int milliseconds) { limits_.connectTimeoutMs = milliseconds; }
    int ReadTimeout() const { return limits_.readTimeoutMs; }
    void setReadTimeout(int milliseconds) { limits_.readTimeoutMs = milliseconds; }
    // Settings of the component that this system leaves off or empty: no login
    // dialog is ever shown and no credentials are sent.
    bool LoginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool prompt) { loginPrompt_ = prompt; }
    QString UserName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }
    QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }

    // The id of the server session; empty until a reply names one.
    QString SessionID() const { return QString::fromStdString(sessionId_); }
    void setSessionID(const QString& id) { sessionId_ = id.toStdString(); }

    // Bound on a reply's JSON outside its data-set payloads, and on whole reply
    // bodies that are held (those without data sets, error bodies); 64 MiB unless changed.
    std::size_t MaxReplyBytes() const { return limits_.maxBodyBytes; }
    void setMaxReplyBytes(std::size_t bytes) { limits_.maxBodyBytes = bytes; }
    // Bounds on the data sets decoded from one reply, all its payloads together.
    const wire::PayloadLimits& PayloadLimits() const { return payloadLimits_; }
    void setPayloadLimits(const wire::PayloadLimits& limits) { payloadLimits_ = limits; }

    // A new command on this connection; the caller owns it.
    std::unique_ptr<TDSRestCommand> CreateCommand();

    // "http://host:port/" + context + REST context.
    std::string restBaseUrl() const;
    // Sends one request over the kept HTTP client; with a sink the body goes to
    // it as it arrives. An unbounded body is bounded only by what the sink keeps.
    rest::HttpReply send(const rest::HttpRequest& request, const rest::BodySink& sink = {}, bool bounded = true);
    // Takes the session id from a reply's Pragma header, when it names one.
    void rememberSession(const rest::HttpReply& reply);
    void dropSession() { sessionId_.clear(); }

private:
    QString host_;
    int port_ = 8080;
    QString protocol_ = QStringLiteral("http");
    QString context_ = QStringLiteral("datasnap/");
    QString restContext_ = QStringLiteral("rest/");
    QString cacheContext_ = QStringLiteral("cache/");
    bool loginPrompt_ = false;
    QString userName_;
    QString password_;
    std::string sessionId_;
    rest::HttpLimits limits_;
    wire::PayloadLimits payloadLimits_;
    std::unique_ptr<rest::HttpClient> httpClient_;
};
