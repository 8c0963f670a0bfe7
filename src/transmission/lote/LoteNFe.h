#pragma once

#include <QDate>
#include <QString>

// The batch, authorisation and receipt-query steps of the invoice workflow.
// Each reads one file and writes one; each tells the user about its own
// failures (through dialogs()) and leaves the name of the file it wrote in
// `resultado`, or an empty text. Folders are file-system paths, with or
// without a trailing separator; of a file name only the part after its last
// "/" or "\" is used, so nothing is read or written outside the given folders.
// Dates in file names are today's (agora()), as "ddmmyyyy".

// Wraps the signed NF-e (folder `pastaAssinada` + the name part of
// `arquivoAssinado`) in the batch "NFeLote_<lote>_NF_<nota>_<ddmmyyyy>.xml" in
// `pastaLote`: enviNFe with [NFe] VersaoXML, idLote (15 digits), indSinc 0 and
// the signed text from the first "<NFe" on, its line breaks as CR LF.
// A signed file that is missing or holds no NFe element: the message "Erro na
// geração do lote da NFE!" and an empty result. A batch file that cannot be
// written throws std::runtime_error (as the caller's guard expects).
void GerarArquivoLote(const QString &numeroNota, int numeroLote, const QString &pastaAssinada,
                      const QString &pastaLote, const QString &arquivoAssinado, QString &resultado);

// Sends the batch (`pastaEntrada` + name part of `arquivoLote`) to the
// authorisation service; the reply goes to `pastaSaida` +
// "RetornoNFe_<nota>_<ddmmyyyy>.xml". Result: that name when the reply holds
// the answer, else empty after the step's message.
void TransmitirLote(const QString &arquivoLote, const QString &pastaEntrada, const QString &pastaSaida,
                    const QString &numeroNota, const QString &versao, int uf, int ambiente, int modoTransmissao,
                    bool detalhado, bool ignorarCertificadoInvalido, QString &resultado);

// Sends the receipt-query request to its service (creating `pastaSaida` when
// missing); the reply goes to "RetornoConsReciNFe_<nota>_<ddmmyyyy>.xml".
void ConsultarRecibo(const QString &arquivoConsulta, const QString &pastaEntrada, const QString &pastaSaida,
                     const QString &numeroNota, const QString &versao, int uf, int ambiente, int modoTransmissao,
                     bool detalhado, bool ignorarCertificadoInvalido, QString &resultado);

// A receipt number as the authority gives it: digits only (1 to 15). Anything
// else is refused before it becomes part of a file name.
bool nRecValido(const QString &nRec);
// "ConsReciNFe_<nRec>_<ddmmyyyy>.xml"; empty for a receipt number that is not valid.
QString NomeArquivoConsultaRecibo(const QString &nRec, const QDate &data);
