// Stored settings of the NF-e component. The component only reads files:
// no cryptographic, HTTP or signing library is configured.
#pragma once

#include <QString>
#include <QStringList>

enum TSSLLib { libNone };
enum TSSLCryptLib { cryNone };
enum TSSLHttpLib { httpNone };
enum TSSLXmlSignLib { xsNone };

struct TConfiguracoesNFe {
    struct TGeral {
        TSSLLib SSLLib = libNone;
        TSSLCryptLib SSLCryptLib = cryNone;
        TSSLHttpLib SSLHttpLib = httpNone;
        TSSLXmlSignLib SSLXmlSignLib = xsNone;
        QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    } Geral;
    struct TArquivos {
        QStringList OrdenacaoPath;
    } Arquivos;
    struct TWebServices {
        QString UF = QStringLiteral("SP");
        int AguardarConsultaRet = 0;
        QString QuebradeLinha = QStringLiteral("|");
    } WebServices;
    struct TRespTec {
        int IdCSRT = 0;
    } RespTec;
};
