#pragma once

#include <QByteArray>
#include <QString>

// The five web-service calls and their file-to-file forms.
//
// Service call arguments, in order: the message (the XML to send; an XML
// declaration or byte-order mark in front of it is dropped, the rest goes as
// it stands), state code, environment (1 production, 2 homologation), layout
// version (accepted, not used), transmission mode (the [NFe] ModoTransmissao
// index: 0 normal, 1 and 2 SVC-AN, 3 SVC-RS), detailed-reply flag and the
// ignore-invalid-certificates flag (not honoured: the server is always
// verified). Never throws. The reply text is one of:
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
QString fncNFeAutorizacao(const QByteArray &mensagem, int uf, int ambiente, const QString &versao, int modoTransmissao,
                          bool detalhado, bool ignorarCertificadoInvalido);
QString fncNfeRetAutorizacao(const QByteArray &mensagem, int uf, int ambiente, const QString &versao,
                             int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido);
QString fncNFeInutilizacao(const QByteArray &mensagem, int uf, int ambiente, const QString &versao, int modoTransmissao,
                           bool detalhado, bool ignorarCertificadoInvalido);
QString fncNFeStatusServico(const QByteArray &mensagem, int uf, int ambiente, const QString &versao,
                            int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido);
QString fncNFeRecepcaoEvento(const QByteArray &mensagem, int uf, int ambiente, const QString &versao,
                             int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido);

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
// `causa`, when given, receives why a code other than 0 came back.
inline constexpr int ArquivoRespostaGravado = 0;
inline constexpr int ArquivoEntradaInexistente = -1;
inline constexpr int ErroNaTransmissao = -2;
inline constexpr int ExcecaoNaGravacao = -3;

int fncNFeAutorizacaoPath(const QString &entrada, const QString &saida, int uf, int ambiente, const QString &versao,
                          int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                          CausaFalha *causa = nullptr);
int fncNfeRetAutorizacaoPath(const QString &entrada, const QString &saida, int uf, int ambiente, const QString &versao,
                             int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                             CausaFalha *causa = nullptr);
int fncNFeInutilizacaoPath(const QString &entrada, const QString &saida, int uf, int ambiente, const QString &versao,
                           int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                           CausaFalha *causa = nullptr);
int fncNFeStatusServicoPath(const QString &entrada, const QString &saida, int uf, int ambiente, const QString &versao,
                            int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                            CausaFalha *causa = nullptr);
int fncNFeRecepcaoEventoPath(const QString &entrada, const QString &saida, int uf, int ambiente, const QString &versao,
                             int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                             CausaFalha *causa = nullptr);

// True when the last service call sent its message whole and lost the answer
// (time-out, connection dropped): the authority may have acted on it. False
// after an answer of any kind and when nothing went out.
bool ultimaRespostaPerdida();

// Time-outs of every post, in seconds: VO_WS_TEMPO_CONEXAO (default 20) and
// VO_WS_TEMPO_TOTAL (default 120) when set to a positive number.
double tempoLimiteConexaoSegundos();
double tempoLimiteTotalSegundos();
