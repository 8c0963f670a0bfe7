#pragma once

// The printed correction letter and cancellation: an event registered by the
// authority as a PDF, from its stored EVENTO_NFE row, its reply file and the
// invoice.

#include <QString>

class IBTransaction;

// Renders the event `codEventoNfe` with "CartaCorrecao.rav" or
// "Cancelamento.rav" of the program folder into `pastaArquivos`/<current month
// "mmyyyy">/CartaCorrecao/Carta_PDF/ (or Cancelamento/Cancelamento_PDF/), named
// as the reply file with ".xml" replaced by ".pdf" (an existing one is
// overwritten), then shows it through reportOutput().
//
// The sequence, the protocol, the text, the conditions of use and the times
// come from the event's own row, so a reprint shows that event whatever was
// sent since; the reply file (`pastaArquivos` + XML_RETORNO, in any form the
// service call wrote it) gives the identifier, the status and reason, the
// environment and the version.
//
// Result: empty on success, otherwise
//   "-2 ERRO: Caminho do arquivo XML inexistente. Verifique: " + path  (no reply file),
//   "-3 ERRO: Arquivo CartaCorrecao.rav inexistente. Verifique."       (or Cancelamento.rav),
//   "-1 ERRO: Erro durante o processo de Impressão do Evento. Verifique: " + cause
//     (no such event row, a reply without the event's answer, a malformed
//     layout, a folder or file that cannot be written, a database error).
// Never throws; shows no message itself.
QString GerarPdfCartaCorrecao(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos,
                              const QString &logo);
QString GerarPdfCancelamento(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos,
                             const QString &logo);

// The print commands of the event sub-pages: the letter `codEventoNfe`, or the
// cancellation of invoice `codPedidos`. A missing reply file stops with
// "Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido";
// a logo that cannot be used is named with its cause and left out (none at all
// is not mentioned: the register page says it when the issuer is saved); a
// PDF that could not be made is shown with its cause. Returns the routine's
// result (or the first message's text).
QString ImprimirCarta(IBTransaction &transacao, int codEventoNfe, const QString &pastaArquivos);
QString ImprimirCancelamento(IBTransaction &transacao, int codPedidos, const QString &pastaArquivos);
