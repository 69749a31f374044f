// Proxy of the application server's class TServerMethods1: one method per
// server method, each turning a call into one REST request. Only SelectCloud
// is used by the program; the others are declared for the server's full API.
#pragma once

#include "TDSAdminRestClient.h"
#include "TDSRestCommand.h"
#include "TDSRestConnection.h"
#include "TDSRestParameterMetaData.h"
#include "TFDJSONDataSets.h"
#include "TJSONObject.h"

#include <QString>
#include <initializer_list>
#include <memory>
#include <span>

// A result the server keeps in its cache, known by the id it answered with.
class IDSRestCachedTFDJSONDataSets {
public:
    // Virtual, so a cached result can be destroyed through a pointer to this interface.
    virtual ~IDSRestCachedTFDJSONDataSets() = default;
    // The id under which the server keeps the result.
    virtual QString ItemPath() const = 0;
};

// Holds only the id handed to its constructor. ItemPath returns that text unchanged, and nothing
// here contacts the server.
class TDSRestCachedTFDJSONDataSets : public IDSRestCachedTFDJSONDataSets {
public:
    explicit TDSRestCachedTFDJSONDataSets(const QString& id) : id_(id) {}
    QString ItemPath() const override { return id_; }

private:
    // Set once in the constructor and never changed afterwards.
    QString id_;
};

// Parameters of each method in ordinal order: inputs, then the return value.
inline constexpr TDSRestParameterMetaData TServerMethods1_EchoString[] = {
    {"Value", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "string"},
};
// Same shape as EchoString: one wide-string input at index 0 and the string return at index 1.
inline constexpr TDSRestParameterMetaData TServerMethods1_ReverseString[] = {
    {"Value", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "string"},
};
// Five string inputs at 0–4, then a JSON return typed as a data-set list at 5, which
// dataSetsResult unmarshals.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaGrid[] = {
    {"_Tabela", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Coluna", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Conteudo", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_tipo", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Empresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
};
// Same inputs as RetornaGrid; only the return entry differs, a wide string carrying the cache id
// instead of JSON. Both arrays describe the same server method, so a change to its inputs must be
// made in both.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaGrid_Cache[] = {
    {"_Tabela", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Coluna", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Conteudo", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_tipo", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_Empresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "String"},
};
// The input itself is JSON written by setDataSetsInput, which is why IncluirPedido cannot go
// through executeGet and is sent by POST.
inline constexpr TDSRestParameterMetaData TServerMethods1_IncluirPedido[] = {
    {"_sRegistros", TDBXParameterDirections::InParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
};
// Same JSON input as IncluirPedido; the return entry is the text id that cachedResult wraps.
inline constexpr TDSRestParameterMetaData TServerMethods1_IncluirPedido_Cache[] = {
    {"_sRegistros", TDBXParameterDirections::InParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "String"},
};
// Two text inputs, with the data-set list returned at index 2.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaCapaPedidoCliente[] = {
    {"_sEmpresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sIMEI", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
};
// Cache form: same two inputs, with the id returned at index 2 as text.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaCapaPedidoCliente_Cache[] = {
    {"_sEmpresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sIMEI", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "String"},
};
// Inputs only, with no ReturnParameter entry, which is why AtualizarValidade reads nothing back.
inline constexpr TDSRestParameterMetaData TServerMethods1_AtualizarValidade[] = {
    {"_iLanc", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sNovaData", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
};
// Two text inputs, with the data-set list returned at index 2.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaEndereco[] = {
    {"_sEmpresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sCEP", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
};
// Cache form of RetornaEndereco; index 2 holds the id text.
inline constexpr TDSRestParameterMetaData TServerMethods1_RetornaEndereco_Cache[] = {
    {"_sEmpresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sCEP", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "String"},
};
// Boolean return, read with GetBoolean at index 1.
inline constexpr TDSRestParameterMetaData TServerMethods1_ValidarCpf[] = {
    {"cpf", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::BooleanType, "Boolean"},
};
// Same layout as ValidarCpf: one text input and a boolean at index 1.
inline constexpr TDSRestParameterMetaData TServerMethods1_ValidaCNPJ[] = {
    {"I", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::BooleanType, "Boolean"},
};
// The SQL text at 0 and a data-set list at 1. The main window expects this list to hold exactly
// one data set.
inline constexpr TDSRestParameterMetaData TServerMethods1_SelectCloud[] = {
    {"_sSQL_Text", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::JsonValueType, "TFDJSONDataSets"},
};
// Cache form of SelectCloud; index 1 holds the id text instead of the list.
inline constexpr TDSRestParameterMetaData TServerMethods1_SelectCloud_Cache[] = {
    {"_sSQL_Text", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::WideStringType, "String"},
};
// The SQL text at 0 and a boolean answer at 1; no rows are returned.
inline constexpr TDSRestParameterMetaData TServerMethods1_ExecuteCloud[] = {
    {"_sSQL_Texto", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::BooleanType, "Boolean"},
};
// The only method that mixes a JSON object input with text inputs: the object sits at 0, the texts
// at 1 and 2, and the boolean return at 3.
inline constexpr TDSRestParameterMetaData TServerMethods1_UpdateImagem[] = {
    {"aJSONo", TDBXParameterDirections::InParameter, TDBXDataTypes::JsonValueType, "TJSONObject"},
    {"_sEmpresa", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"_sTipo", TDBXParameterDirections::InParameter, TDBXDataTypes::WideStringType, "string"},
    {"", TDBXParameterDirections::ReturnParameter, TDBXDataTypes::BooleanType, "Boolean"},
};

// Data-set lists returned while the proxy owns its objects (the one-argument
// constructor) belong to the command that returned them: valid until that
// method is called again or the proxy is freed. Otherwise the caller frees them.
class TServerMethods1Client : public TDSAdminRestClient {
public:
    // Both constructors only forward to the base client; no command exists until its method is
    // first called.
    explicit TServerMethods1Client(TDSRestConnection* ARestConnection);
    // AInstanceOwner decides, through FInstanceOwner, who frees returned lists and the pointer
    // inputs of IncluirPedido and UpdateImagem.
    TServerMethods1Client(TDSRestConnection* ARestConnection, bool AInstanceOwner);
    // Deletes each command slot, and with it whatever the commands hold.
    ~TServerMethods1Client() override;

    // Every method with ARequestFilter passes it unchanged to the command's execution; the default
    // is an empty QString.
    QString EchoString(const QString& Value, const QString& ARequestFilter = QString());
    QString ReverseString(const QString& Value, const QString& ARequestFilter = QString());
    // Returns nullptr when the server's return value is null.
    TFDJSONDataSets* RetornaGrid(const QString& _Tabela, const QString& _Coluna, const QString& _Conteudo,
                                 const QString& _tipo, const QString& _Empresa,
                                 const QString& ARequestFilter = QString());
    // Each _Cache method has its own command slot, so alternating with the plain method never
    // reuses a command prepared with the other metadata.
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> RetornaGrid_Cache(const QString& _Tabela, const QString& _Coluna,
                                                                    const QString& _Conteudo, const QString& _tipo,
                                                                    const QString& _Empresa,
                                                                    const QString& ARequestFilter = QString());
    // With the instance-owner flag set, the proxy frees _sRegistros once it has turned it into JSON.
    TFDJSONDataSets* IncluirPedido(TFDJSONDataSets* _sRegistros, const QString& ARequestFilter = QString());
    // Converts _sRegistros, and frees it when owning, before any request is sent.
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> IncluirPedido_Cache(TFDJSONDataSets* _sRegistros,
                                                                      const QString& ARequestFilter = QString());
    // Returns nullptr for a null return value; otherwise returns the list unmarshalled from index
    // 2.
    TFDJSONDataSets* RetornaCapaPedidoCliente(const QString& _sEmpresa, const QString& _sIMEI,
                                              const QString& ARequestFilter = QString());
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> RetornaCapaPedidoCliente_Cache(
        const QString& _sEmpresa, const QString& _sIMEI, const QString& ARequestFilter = QString());
    // Takes no request filter; the request always goes with an empty one.
    void AtualizarValidade(const QString& _iLanc, const QString& _sNovaData);
    TFDJSONDataSets* RetornaEndereco(const QString& _sEmpresa, const QString& _sCEP,
                                     const QString& ARequestFilter = QString());
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> RetornaEndereco_Cache(const QString& _sEmpresa,
                                                                        const QString& _sCEP,
                                                                        const QString& ARequestFilter = QString());
    // Sends cpf as text and returns the server's boolean answer.
    bool ValidarCpf(const QString& cpf, const QString& ARequestFilter = QString());
    bool ValidaCNPJ(const QString& I, const QString& ARequestFilter = QString());
    // The SQL text goes to the server unchanged, and the list comes from the single JSON return
    // value.
    TFDJSONDataSets* SelectCloud(const QString& _sSQL_Text, const QString& ARequestFilter = QString());
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> SelectCloud_Cache(const QString& _sSQL_Text,
                                                                    const QString& ARequestFilter = QString());
    // Returns only the server's boolean answer; any rows the statement touches are not returned.
    bool ExecuteCloud(const QString& _sSQL_Texto, const QString& ARequestFilter = QString());
    // With the instance-owner flag set, the request's parameter takes over aJSONo and frees it.
    bool UpdateImagem(TJSONObject* aJSONo, const QString& _sEmpresa, const QString& _sTipo,
                      const QString& ARequestFilter = QString());

private:
    using CommandSlot = std::unique_ptr<TDSRestCommand>;

    // The slot's command, created and prepared on first use.
    TDSRestCommand& command(CommandSlot& slot, const char* requestType, const char* text,
                            std::span<const TDSRestParameterMetaData> metaData);
    // Sets the text inputs in order and executes (in cache mode when asked).
    TDSRestCommand& executeGet(CommandSlot& slot, const char* text, std::span<const TDSRestParameterMetaData> metaData,
                               std::initializer_list<QString> inputs, const QString& requestFilter,
                               bool cacheMode = false);
    // A null return value gives nil, else the unmarshalled list, owned as the flag says.
    TFDJSONDataSets* dataSetsResult(TDSRestCommand& command, int index);
    // The cached result named by the text return value.
    std::shared_ptr<IDSRestCachedTFDJSONDataSets> cachedResult(TDSRestCommand& command, int index);
    // The list's JSON into the parameter, or null for a nil list.
    void setDataSetsInput(TDSRestCommand& command, int index, const TFDJSONDataSets* list);
    // Makes or reuses the POST command and writes the list as parameter 0; when the proxy owns its
    // instances, it takes the list over and frees it.
    TDSRestCommand& prepareIncluirPedido(CommandSlot& slot, std::span<const TDSRestParameterMetaData> metaData,
                                         TFDJSONDataSets* _sRegistros);

    // One slot per method and per cache form, each holding its own prepared command; an empty slot
    // means that method has not been called yet.
    CommandSlot FEchoStringCommand;
    CommandSlot FReverseStringCommand;
    CommandSlot FRetornaGridCommand;
    CommandSlot FRetornaGridCommand_Cache;
    CommandSlot FIncluirPedidoCommand;
    CommandSlot FIncluirPedidoCommand_Cache;
    CommandSlot FRetornaCapaPedidoClienteCommand;
    CommandSlot FRetornaCapaPedidoClienteCommand_Cache;
    CommandSlot FAtualizarValidadeCommand;
    CommandSlot FRetornaEnderecoCommand;
    CommandSlot FRetornaEnderecoCommand_Cache;
    CommandSlot FValidarCpfCommand;
    CommandSlot FValidaCNPJCommand;
    CommandSlot FSelectCloudCommand;
    CommandSlot FSelectCloudCommand_Cache;
    CommandSlot FExecuteCloudCommand;
    CommandSlot FUpdateImagemCommand;
};
