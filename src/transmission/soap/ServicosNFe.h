#pragma once

#include <QByteArray>
#include <QString>

// The five web-service calls and their file-to-file forms.
//
// Where a message goes and how; every service call takes one.
struct EnvioServico {
    int uf = 0;                              // state code
    int ambiente = 2;                        // 1 production, 2 homologation
    QString versao;                          // layout version (accepted, not used)
    int modoTransmissao = 0;                 // [NFe] ModoTransmissao index: 0 normal, 1 and 2 SVC-AN, 3 SVC-RS
    bool detalhado = false;                  // detailed reply
    bool ignorarCertificadoInvalido = false; // not honoured: the server is always verified
};

// The service calls send `mensagem` (the XML to send; an XML declaration or
// byte-order mark in front of it is dropped, the rest goes as it stands).
// Never throw. The reply text is one of:
//  - "<?xml version="1.0" encoding="utf-8"?>" + the answer element;
//  - with the detailed flag, the request envelope, CR LF and the whole response;
//  - "-4 ERRO: ..." / "-3 ERRO: ..." when the address table does not know the
//    state or the environment (nothing is sent);
//  - "-1 ERRO: Exception disparada durante transmissão. Mensagem: " + the cause,
//    when the service has no address in that mode, no certificate was chosen
//    or the chosen one has expired (nothing is sent) or the exchange failed
//    (connection, TLS, time-out, HTTP status, an HTML page);
//  - "-2 ERRO: " + the cause when the response holds no answer element (empty,
//    SOAP fault, another service's answer, not XML); the request and the
//    response follow on the next lines, for diagnosis.
// After the cause of a -1 or -2 text, a line "Detalhe: " may give the
// library's or the server's own text (curl's message, the SOAP fault's reason).
QString fncNFeAutorizacao(const QByteArray &mensagem, const EnvioServico &envio);
QString fncNfeRetAutorizacao(const QByteArray &mensagem, const EnvioServico &envio);
QString fncNFeInutilizacao(const QByteArray &mensagem, const EnvioServico &envio);
QString fncNFeStatusServico(const QByteArray &mensagem, const EnvioServico &envio);
QString fncNFeRecepcaoEvento(const QByteArray &mensagem, const EnvioServico &envio);

// Why a call failed, as the failure boxes show it under their own text: the
// cause in Portuguese and, below it, the library's or the server's own text
// (empty when there is none).
struct CausaFalha {
    QString causa;
    QString detalhe;
    bool vazia() const { return causa.isEmpty(); }
};

// The cause carried by an error text of the service calls (see above); empty
// for a text that is not one.
CausaFalha causaDaResposta(const QString &textoErro);

// File-to-file forms: delete the output file, read the message from `entrada`,
// call the service and write the reply text to `saida` with its lines ending
// in CR LF. Result codes:
//   0  the answer was written, behind the UTF-8 byte-order mark;
//  -1  no file at `entrada` (nothing written);
//  -2  the call gave an error text, written as it stands (no byte-order mark);
//  -3  the input could not be read or the output could not be written.
inline constexpr int ArquivoRespostaGravado = 0;
inline constexpr int ArquivoEntradaInexistente = -1;
inline constexpr int ErroNaTransmissao = -2;
inline constexpr int ExcecaoNaGravacao = -3;

// The files of a file-to-file call.
struct ArquivosServico {
    QString entrada;             // the message
    QString saida;               // the reply text
    CausaFalha *causa = nullptr; // when given, why a code other than 0 came back
};

int fncNFeAutorizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio);
int fncNfeRetAutorizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio);
int fncNFeInutilizacaoPath(const ArquivosServico &arquivos, const EnvioServico &envio);
int fncNFeStatusServicoPath(const ArquivosServico &arquivos, const EnvioServico &envio);
int fncNFeRecepcaoEventoPath(const ArquivosServico &arquivos, const EnvioServico &envio);

// True when the last service call sent its message whole and lost the answer
// (time-out, connection dropped): the authority may have acted on it. False
// after an answer of any kind and when nothing went out.
bool ultimaRespostaPerdida();

// Time-outs of every post, in seconds: VO_WS_TEMPO_CONEXAO (default 20) and
// VO_WS_TEMPO_TOTAL (default 120) when set to a positive number.
double tempoLimiteConexaoSegundos();
double tempoLimiteTotalSegundos();
