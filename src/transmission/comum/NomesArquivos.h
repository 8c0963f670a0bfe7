#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The names of the files the invoice workflow, the events and the voiding
// write. Each name keeps its established form ("NFe_<number>_<ddmmyyyy>.xml",
// "RetornoNFe_<number>_<ddmmyyyy>.xml" ...) and ends, before ".xml", with the
// mark of the document it belongs to: "_" + the invoice's access key (for a
// voiding its identifier without "ID"), followed by "_homologacao" for the
// homologation environment. Number and day alone are shared by invoices of
// another series, another issuer or the other environment; with the mark no
// file of one document ever replaces another's.
//
// Names are only ever made here; stored paths (PEDIDOS, EVENTO_NFE,
// INUTILIZACAO_NF) are read as they stand, so rows that keep names of the
// older form go on working.

// What sets one document's files apart from another's of the same number and day.
struct IdentidadeDocumento {
    QString chave;    // the access key (44 digits) or the voiding identifier without "ID" (41 digits)
    int ambiente = 1; // tpAmb: 1 production, 2 homologation
};

// "_<chave>" or "_<chave>_homologacao"; empty when the key is empty or not
// made of digits alone (then the name is the bare established form).
QString marcaArquivo(const IdentidadeDocumento &id);

// The mark of the document a file holds, read from its text: the access key
// of an NF-e (the Id of infNFe, in the document itself or inside a batch or
// a distribution file), of an event (chNFe), or the identifier of a voiding
// request; the environment is the first tpAmb. An empty key when the text
// holds none of them.
IdentidadeDocumento identidadeDoDocumento(const QByteArray &texto);

// The NF-e generated on `dia`.
QString NomeArquivoNFe(const QString &numero, const QDate &dia, const IdentidadeDocumento &id);
// The batch "NFeLote_<lote>_NF_<número>_<ddmmyyyy>".
QString NomeArquivoLote(int lote, const QString &numero, const QDate &dia, const IdentidadeDocumento &id);
// The authorisation reply "RetornoNFe_<número>_<ddmmyyyy>".
QString NomeRetornoNFe(const QString &numero, const QDate &dia, const IdentidadeDocumento &id);
// The receipt-query request "ConsReciNFe_<nRec>_<ddmmyyyy>"; empty for a
// receipt number that is not valid (nRecValido).
QString NomeArquivoConsultaRecibo(const QString &nRec, const QDate &dia, const IdentidadeDocumento &id);
// The receipt-query reply "RetornoConsReciNFe_<número>_<ddmmyyyy>".
QString NomeRetornoConsultaRecibo(const QString &numero, const QDate &dia, const IdentidadeDocumento &id);

// A receipt number as the authority gives it: digits only (1 to 15). Anything
// else is refused before it becomes part of a file name.
bool nRecValido(const QString &nRec);

// Events: the correction letter "CCe_NF_<número>_<ddmmyyyy>_<sequência>", the
// cancellation "Cancelamento_NF_<número>_<ddmmyyyy>_1", their batches
// `prefixo` + "<lote>_NF_<número>_<ddmmyyyy>" ("CCeLote_", "CancelamentoLote_")
// and the reply "CCe_NF_<número>_<ddmmyyyy>_<sequência>" of both kinds.
QString NomeArquivoCartaCorrecao(const QString &numeroNota, const QDate &dia, int sequencia,
                                 const IdentidadeDocumento &id);
QString NomeArquivoCancelamento(const QString &numeroNota, const QDate &dia, const IdentidadeDocumento &id);
QString NomeLoteEvento(const char *prefixo, const QString &lote, const QString &numeroNota, const QDate &dia,
                       const IdentidadeDocumento &id);
QString NomeRetornoEvento(const QString &numeroNota, const QDate &dia, int sequencia, const IdentidadeDocumento &id);

// Voiding: the request "Inut_NF_<inicial>_<final>_<ddmmyyyy>_", the signed
// request as sent "Inut_NF_<inicial>_<final>_<ddmmyyyy>" and the reply
// "Retorno_Inut_NF_<inicial>_<final>_<ddmmyyyy>_".
QString NomeArquivoInutilizacao(const QString &inicial, const QString &final_, const QDate &dia,
                                const IdentidadeDocumento &id);
QString NomeInutilizacaoAssinada(const QString &inicial, const QString &final_, const QDate &dia,
                                 const IdentidadeDocumento &id);
QString NomeRetornoInutilizacao(const QString &inicial, const QString &final_, const QDate &dia,
                                const IdentidadeDocumento &id);
