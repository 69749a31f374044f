/*
 * Implements the client proxy: each public method reaches its server method through one command
 * per method, created on first use, kept in its own slot field and reused on later calls.
 * command() creates and prepares a command from the method's metadata. executeGet() fills the text
 * inputs in ordinal order and runs the command. Results are read back by position:
 * dataSetsResult() unmarshals a data-set list, and cachedResult() wraps the id the server answered
 * in cache mode. The marshaler and unmarshaler fields are held only for one conversion and are
 * reset on both the normal and the exception path.
 */
#include "ClientClassesUnit1.h"

#include "SysUtils.h"

namespace {
// Request types handed to command(): the text-only methods go by GET, while the two methods whose
// input is JSON (IncluirPedido and UpdateImagem) go by POST.
constexpr const char* kGet = "GET";
constexpr const char* kPost = "POST";
}  // namespace

TServerMethods1Client::TServerMethods1Client(TDSRestConnection* ARestConnection)
    : TDSAdminRestClient(ARestConnection) {}

// With AInstanceOwner false, dataSetsResult hands returned lists to the caller instead of
// registering them with the command. The pointer inputs of IncluirPedido and UpdateImagem also
// stay the caller's.
TServerMethods1Client::TServerMethods1Client(TDSRestConnection* ARestConnection, bool AInstanceOwner)
    : TDSAdminRestClient(ARestConnection, AInstanceOwner) {}

// Resetting a slot deletes its command; a slot whose method was never called is empty, and
// resetting it does nothing.
TServerMethods1Client::~TServerMethods1Client() {
    // In field order; each command frees its parameters and the results registered with it.
    for (CommandSlot* slot :
         {&FEchoStringCommand, &FReverseStringCommand, &FRetornaGridCommand, &FRetornaGridCommand_Cache,
          &FIncluirPedidoCommand, &FIncluirPedidoCommand_Cache, &FRetornaCapaPedidoClienteCommand,
          &FRetornaCapaPedidoClienteCommand_Cache, &FAtualizarValidadeCommand, &FRetornaEnderecoCommand,
          &FRetornaEnderecoCommand_Cache, &FValidarCpfCommand, &FValidaCNPJCommand, &FSelectCloudCommand,
          &FSelectCloudCommand_Cache, &FExecuteCloudCommand, &FUpdateImagemCommand})
        slot->reset();
}

// Returns the slot's command and builds it only on the first call. A later call reuses the
// prepared command and ignores requestType, text and metaData, so a slot must always be passed
// with the same method.
TDSRestCommand& TServerMethods1Client::command(CommandSlot& slot, const char* requestType, const char* text,
                                               std::span<const TDSRestParameterMetaData> metaData) {
    if (!slot) {
        // Checked before anything is created, so a proxy without a connection leaves the slot
        // empty and the next call tries again.
        if (!FConnection) throw Exception(QStringLiteral("The server proxy has no connection"));
        CommandSlot created = FConnection->CreateCommand();
        created->setRequestType(QString::fromLatin1(requestType));
        created->setText(QString::fromLatin1(text));
        // Prepare receives the method's metadata array; its ordinal order is the one every
        // Parameters() index in this file relies on.
        created->Prepare(metaData);
        // The slot is filled only once the command is fully prepared. If setRequestType, setText
        // or Prepare throws, the local unique_ptr frees the half-made command and the slot stays
        // empty.
        slot = std::move(created);
    }
    return *slot;
}

// Shared path of every GET method. Inputs go into parameters 0, 1, 2… in the order given, which
// must match the leading InParameter entries of metaData, and the return value sits right after
// them. For example, RetornaGrid passes five inputs that fill 0–4 and reads its result at 5.
TDSRestCommand& TServerMethods1Client::executeGet(CommandSlot& slot, const char* text,
                                                  std::span<const TDSRestParameterMetaData> metaData,
                                                  std::initializer_list<QString> inputs,
                                                  const QString& requestFilter, bool cacheMode) {
    TDSRestCommand& cmd = command(slot, kGet, text, metaData);
    int index = 0;
    // Each input is set as a wide string, matching the WideStringType entries, so a method with a
    // JSON input cannot use this path.
    for (const QString& input : inputs) cmd.Parameters()[index++].SetWideString(input);
    // The cache-mode execution leaves the return parameter holding the text id that cachedResult
    // reads.
    if (cacheMode) cmd.ExecuteCache(requestFilter);
    else cmd.Execute(requestFilter);
    // The command is returned so the caller can read its output parameter by index.
    return cmd;
}

// A null return value gives nullptr without fetching an unmarshaler; otherwise the JSON at index
// becomes a new list.
TFDJSONDataSets* TServerMethods1Client::dataSetsResult(TDSRestCommand& cmd, int index) {
    const TDSRestParameter& result = cmd.Parameters()[index];
    if (result.IsNull()) return nullptr;
    // FUnMarshal holds the unmarshaler only for this one conversion; both the throwing and the
    // normal path reset it, so it never outlives the call.
    FUnMarshal = cmd.GetJSONUnMarshaler();
    std::unique_ptr<TFDJSONDataSets> list;
    try {
        list = FUnMarshal->UnMarshal(result.GetJSONValue(), result.DecodedDataSets());
    } catch (...) {
        FUnMarshal.reset();
        throw;
    }
    FUnMarshal.reset();
    // Released so the raw pointer can go either to the command through FreeOnExecute (owning
    // proxy) or to the caller. If UnMarshal threw, there was nothing to free.
    TFDJSONDataSets* returned = list.release();
    if (FInstanceOwner) cmd.FreeOnExecute(returned);
    return returned;
}

// No request is made here: the text in the return parameter, the server's id for the stored
// result, is wrapped as it stands.
std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::cachedResult(TDSRestCommand& cmd, int index) {
    return std::make_shared<TDSRestCachedTFDJSONDataSets>(cmd.Parameters()[index].GetWideString());
}

// Reads the list only and never frees it, so ownership stays wherever the caller put it; a null
// list sends a null parameter instead of JSON.
void TServerMethods1Client::setDataSetsInput(TDSRestCommand& cmd, int index, const TFDJSONDataSets* list) {
    if (!list) {
        cmd.Parameters()[index].SetNull();
        return;
    }
    FMarshal = cmd.GetJSONMarshaler();
    // ordered_json keeps the member order the marshaler produced.
    nlohmann::ordered_json json;
    try {
        json = FMarshal->Marshal(*list);
    } catch (...) {
        FMarshal.reset();
        throw;
    }
    FMarshal.reset();
    // Moved into the parameter, so the local JSON is left empty.
    cmd.Parameters()[index].SetJSONValue(std::move(json));
}

// Shared preparation of IncluirPedido and its cache form: it makes or reuses the POST command and
// writes the list into parameter 0. The two callers differ only in slot, metadata, and how they
// execute and read parameter 1.
TDSRestCommand& TServerMethods1Client::prepareIncluirPedido(CommandSlot& slot,
                                                            std::span<const TDSRestParameterMetaData> metaData,
                                                            TFDJSONDataSets* _sRegistros) {
    // An owning proxy has taken the list: it goes once converted, also when the conversion fails.
    std::unique_ptr<TFDJSONDataSets> taken(FInstanceOwner ? _sRegistros : nullptr);
    // Reached after ownership is taken, so an owning proxy frees the list even when command()
    // throws for lack of a connection. The method name is quoted in the path text, unlike the GET
    // methods.
    TDSRestCommand& cmd = command(slot, kPost, "TServerMethods1.\"IncluirPedido\"", metaData);
    // The conversion finishes before `taken` frees the list at return; the JSON now in the
    // parameter no longer depends on the list.
    setDataSetsInput(cmd, 0, _sRegistros);
    return cmd;
}

// Parameter 0 carries Value, and parameter 1 holds the server's string answer.
QString TServerMethods1Client::EchoString(const QString& Value, const QString& ARequestFilter) {
    return executeGet(FEchoStringCommand, "TServerMethods1.EchoString", TServerMethods1_EchoString, {Value},
                      ARequestFilter)
        .Parameters()[1]
        .GetWideString();
}

QString TServerMethods1Client::ReverseString(const QString& Value, const QString& ARequestFilter) {
    return executeGet(FReverseStringCommand, "TServerMethods1.ReverseString", TServerMethods1_ReverseString,
                      {Value}, ARequestFilter)
        .Parameters()[1]
        .GetWideString();
}

// Five text inputs fill parameters 0–4, so the data-set return is read at index 5.
TFDJSONDataSets* TServerMethods1Client::RetornaGrid(const QString& _Tabela, const QString& _Coluna,
                                                    const QString& _Conteudo, const QString& _tipo,
                                                    const QString& _Empresa, const QString& ARequestFilter) {
    return dataSetsResult(executeGet(FRetornaGridCommand, "TServerMethods1.RetornaGrid", TServerMethods1_RetornaGrid,
                                     {_Tabela, _Coluna, _Conteudo, _tipo, _Empresa}, ARequestFilter),
                          5);
}

// Same request as RetornaGrid, but on its own slot and metadata, whose return entry is the text id
// of the cached result, also at index 5.
std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::RetornaGrid_Cache(
    const QString& _Tabela, const QString& _Coluna, const QString& _Conteudo, const QString& _tipo,
    const QString& _Empresa, const QString& ARequestFilter) {
    return cachedResult(executeGet(FRetornaGridCommand_Cache, "TServerMethods1.RetornaGrid",
                                   TServerMethods1_RetornaGrid_Cache, {_Tabela, _Coluna, _Conteudo, _tipo, _Empresa},
                                   ARequestFilter, true),
                        5);
}

// prepareIncluirPedido has already written parameter 0, so only the plain execution remains before
// the list at index 1 is read.
TFDJSONDataSets* TServerMethods1Client::IncluirPedido(TFDJSONDataSets* _sRegistros, const QString& ARequestFilter) {
    TDSRestCommand& cmd = prepareIncluirPedido(FIncluirPedidoCommand, TServerMethods1_IncluirPedido, _sRegistros);
    cmd.Execute(ARequestFilter);
    return dataSetsResult(cmd, 1);
}

// Same preparation as IncluirPedido on the cache slot; index 1 then holds the id, not the list.
std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::IncluirPedido_Cache(
    TFDJSONDataSets* _sRegistros, const QString& ARequestFilter) {
    TDSRestCommand& cmd =
        prepareIncluirPedido(FIncluirPedidoCommand_Cache, TServerMethods1_IncluirPedido_Cache, _sRegistros);
    cmd.ExecuteCache(ARequestFilter);
    return cachedResult(cmd, 1);
}

// Two inputs, so the list is at index 2.
TFDJSONDataSets* TServerMethods1Client::RetornaCapaPedidoCliente(const QString& _sEmpresa, const QString& _sIMEI,
                                                                 const QString& ARequestFilter) {
    return dataSetsResult(executeGet(FRetornaCapaPedidoClienteCommand, "TServerMethods1.RetornaCapaPedidoCliente",
                                     TServerMethods1_RetornaCapaPedidoCliente, {_sEmpresa, _sIMEI}, ARequestFilter),
                          2);
}

std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::RetornaCapaPedidoCliente_Cache(
    const QString& _sEmpresa, const QString& _sIMEI, const QString& ARequestFilter) {
    return cachedResult(executeGet(FRetornaCapaPedidoClienteCommand_Cache, "TServerMethods1.RetornaCapaPedidoCliente",
                                   TServerMethods1_RetornaCapaPedidoCliente_Cache, {_sEmpresa, _sIMEI},
                                   ARequestFilter, true),
                        2);
}

// There is neither a request filter nor a return entry: the command runs with an empty filter and
// nothing is read back.
void TServerMethods1Client::AtualizarValidade(const QString& _iLanc, const QString& _sNovaData) {
    executeGet(FAtualizarValidadeCommand, "TServerMethods1.AtualizarValidade", TServerMethods1_AtualizarValidade,
               {_iLanc, _sNovaData}, QString());
}

TFDJSONDataSets* TServerMethods1Client::RetornaEndereco(const QString& _sEmpresa, const QString& _sCEP,
                                                        const QString& ARequestFilter) {
    return dataSetsResult(executeGet(FRetornaEnderecoCommand, "TServerMethods1.RetornaEndereco",
                                     TServerMethods1_RetornaEndereco, {_sEmpresa, _sCEP}, ARequestFilter),
                          2);
}

std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::RetornaEndereco_Cache(
    const QString& _sEmpresa, const QString& _sCEP, const QString& ARequestFilter) {
    return cachedResult(executeGet(FRetornaEnderecoCommand_Cache, "TServerMethods1.RetornaEndereco",
                                   TServerMethods1_RetornaEndereco_Cache, {_sEmpresa, _sCEP}, ARequestFilter, true),
                        2);
}

// Boolean answer at index 1, after the single input.
bool TServerMethods1Client::ValidarCpf(const QString& cpf, const QString& ARequestFilter) {
    return executeGet(FValidarCpfCommand, "TServerMethods1.ValidarCpf", TServerMethods1_ValidarCpf, {cpf},
                      ARequestFilter)
        .Parameters()[1]
        .GetBoolean();
}

bool TServerMethods1Client::ValidaCNPJ(const QString& I, const QString& ARequestFilter) {
    return executeGet(FValidaCNPJCommand, "TServerMethods1.ValidaCNPJ", TServerMethods1_ValidaCNPJ, {I},
                      ARequestFilter)
        .Parameters()[1]
        .GetBoolean();
}

// The SQL text is the only input; the list at index 1 goes through dataSetsResult, so a null reply
// gives nullptr.
TFDJSONDataSets* TServerMethods1Client::SelectCloud(const QString& _sSQL_Text, const QString& ARequestFilter) {
    return dataSetsResult(executeGet(FSelectCloudCommand, "TServerMethods1.SelectCloud", TServerMethods1_SelectCloud,
                                     {_sSQL_Text}, ARequestFilter),
                          1);
}

std::shared_ptr<IDSRestCachedTFDJSONDataSets> TServerMethods1Client::SelectCloud_Cache(const QString& _sSQL_Text,
                                                                                       const QString& ARequestFilter) {
    return cachedResult(executeGet(FSelectCloudCommand_Cache, "TServerMethods1.SelectCloud",
                                   TServerMethods1_SelectCloud_Cache, {_sSQL_Text}, ARequestFilter, true),
                        1);
}

// Only the server's boolean answer comes back; no rows are read.
bool TServerMethods1Client::ExecuteCloud(const QString& _sSQL_Texto, const QString& ARequestFilter) {
    return executeGet(FExecuteCloudCommand, "TServerMethods1.ExecuteCloud", TServerMethods1_ExecuteCloud,
                      {_sSQL_Texto}, ARequestFilter)
        .Parameters()[1]
        .GetBoolean();
}

// Builds its POST command directly, because its first input is a JSON object rather than text.
bool TServerMethods1Client::UpdateImagem(TJSONObject* aJSONo, const QString& _sEmpresa, const QString& _sTipo,
                                         const QString& ARequestFilter) {
    // An owning proxy has taken the object: the parameter keeps it, or it goes if no command can be made.
    std::unique_ptr<TJSONObject> taken(FInstanceOwner ? aJSONo : nullptr);
    TDSRestCommand& cmd = command(FUpdateImagemCommand, kPost, "TServerMethods1.\"UpdateImagem\"",
                                  TServerMethods1_UpdateImagem);
    // When owning, the object is released into the parameter with the flag true, so the parameter
    // frees it. When not owning, the raw pointer goes in with false and stays the caller's.
    cmd.Parameters()[0].SetJSONValue(taken ? taken.release() : aJSONo, FInstanceOwner);
    cmd.Parameters()[1].SetWideString(_sEmpresa);
    cmd.Parameters()[2].SetWideString(_sTipo);
    cmd.Execute(ARequestFilter);
    // Three inputs occupy 0–2, so the boolean result is at index 3.
    return cmd.Parameters()[3].GetBoolean();
}
