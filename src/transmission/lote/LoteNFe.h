#pragma once

#include "transmission/comum/NomesArquivos.h"

#include <QDate>
#include <QString>

// The batch, authorisation and receipt-query steps of the invoice workflow.
// Each reads one file and writes one; each tells the user about its own
// failures (through dialogs()) and leaves the name of the file it wrote in
// `resultado`, or an empty text. Folders are file-system paths, with or
// without a trailing separator; of a file name only the part after its last
// "/" or "\" is used, so nothing is read or written outside the given folders.
// Dates in file names are today's (agora()), as "ddmmyyyy"; every name ends
// with the mark of its invoice (comum/NomesArquivos.h).

// Wraps the signed NF-e (folder `pastaAssinada` + the name part of
// `arquivoAssinado`) in the batch "NFeLote_<lote>_NF_<nota>_<ddmmyyyy>_<key>.xml"
// in `pastaLote` (the key and environment of the NF-e it carries): enviNFe
// with [NFe] VersaoXML, idLote (15 digits), indSinc 0 and the signed text from
// the first "<NFe" on, its line breaks as CR LF.
// A signed file that is missing or holds no NFe element: the message "Erro na
// geração do lote da NFE!" and an empty result. A batch file that cannot be
// written throws std::runtime_error (as the caller's guard expects).
void GerarArquivoLote(const QString &numeroNota, int numeroLote, const QString &pastaAssinada, const QString &pastaLote,
                      const QString &arquivoAssinado, QString &resultado);

// Sends the batch (`pastaEntrada` + name part of `arquivoLote`) to the
// authorisation service; the reply goes to `pastaSaida` +
// "RetornoNFe_<nota>_<ddmmyyyy>_<key>.xml", the key and environment of the
// NF-e in the batch. Result: that name when the reply holds the answer, else
// empty after the step's message.
void TransmitirLote(const QString &arquivoLote, const QString &pastaEntrada, const QString &pastaSaida,
                    const QString &numeroNota, const QString &versao, int uf, int ambiente, int modoTransmissao,
                    bool detalhado, bool ignorarCertificadoInvalido, QString &resultado);

// Sends the receipt-query request to its service (creating `pastaSaida` when
// missing); the reply goes to "RetornoConsReciNFe_<nota>_<ddmmyyyy>" + the
// mark of `identidade` (the invoice's key and environment) + ".xml".
void ConsultarRecibo(const QString &arquivoConsulta, const QString &pastaEntrada, const QString &pastaSaida,
                     const QString &numeroNota, const IdentidadeDocumento &identidade, const QString &versao, int uf,
                     int ambiente, int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido,
                     QString &resultado);
