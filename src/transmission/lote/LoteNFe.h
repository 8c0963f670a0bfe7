#pragma once

#include "transmission/comum/NomesArquivos.h"
#include "transmission/comum/PassosComuns.h"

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
// `arquivoAssinado`) in the batch "NFeLote_<lote>_NF_<nota>_<ddmmyyyy>" + the
// mark of `identidade` (the key and environment the invoice was generated
// with) + ".xml" in `pastaLote`: enviNFe with [NFe] VersaoXML, idLote (15
// digits), indSinc 0 and the signed text from the first "<NFe" on, its line
// breaks as CR LF.
// A signed file that is missing, holds no NFe element or holds an NF-e of
// another key: the message "Erro na geração do lote da NFE!" (with the two
// keys for the last) and an empty result. A batch file that cannot be
// written throws std::runtime_error (as the caller's guard expects).
void GerarArquivoLote(const QString &numeroNota, const IdentidadeDocumento &identidade, int numeroLote,
                      const QString &pastaAssinada, const QString &pastaLote, const QString &arquivoAssinado,
                      QString &resultado);

// Sends the batch (`passo.arquivo`) to the authorisation service; the reply
// goes to `passo.pastaSaida` + "RetornoNFe_<nota>_<ddmmyyyy>" + the mark of
// `identidade` (the key and environment the invoice was generated with) +
// ".xml". Result: that name when the reply holds the answer, else empty
// after the step's message.
void TransmitirLote(const PassoServico &passo, const QString &numeroNota, const IdentidadeDocumento &identidade,
                    QString &resultado);

// Sends the receipt-query request (`passo.arquivo`) to its service (creating
// `passo.pastaSaida` when missing); the reply goes to
// "RetornoConsReciNFe_<nota>_<ddmmyyyy>" + the mark of `identidade` + ".xml".
void ConsultarRecibo(const PassoServico &passo, const QString &numeroNota, const IdentidadeDocumento &identidade,
                     QString &resultado);
