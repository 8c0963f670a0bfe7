#pragma once

#include "transmission/comum/PassosComuns.h"
#include "transmission/eventos/EventosNFe.h"

#include <QString>

class IBTransaction;

// The correction letter and the cancellation of an authorised invoice, each
// in one call: event document, signature, batch, transmission, reply and,
// when the authority holds the event (cStat 135, 136 or 155), its EVENTO_NFE
// row. Files go under `pastaArquivos` (the issuer's files folder, a
// file-system path) + "<mmyyyy>/CartaCorrecao" or "/Cancelamento".
//
// Work in the database goes through `transacao` (the window's one
// transaction), committed retaining:
//  - the issuer's event-batch counter (cod_envlote_evento) advances in the
//    database (UPDATE ... RETURNING, run again when another workstation
//    committed it first) with the batch file and is committed at once,
//    whether or not the sending succeeds;
//  - a registered event is stored in one step: the EVENTO_NFE row (its key
//    from INSERT ... RETURNING), the event protocol on that row, and the
//    invoice's nSeqEvento (correction letter) or SITUACAO_NF "S" with
//    DATAHORA_CANCELAMENTO (cancellation, which never touches nSeqEvento).
//    A failure rolls the three back and throws DbError.
//
// Refused before anything is written or sent, with a message: an empty or
// root files folder, an invoice that is not authorised or is cancelled, a
// text whose folded length is outside 15..1000 (letter) or 15..255
// (justification), a letter beyond the 20th. Step failures show their boxes
// ("Erro ao Gerar Carta de Correção..." ...) and store nothing; the
// authority's rejections only fill the panel. A lock conflict with another
// workstation that does not go away throws ConflitoEstacao ("outra estação
// está transmitindo: tente de novo" with the database's text).

struct ResultadoEvento {
    bool registrado = false;
    // The text's folded length is outside its limits: nothing was written or
    // sent, and the same event can go out once the user completes the text.
    bool textoRecusado = false;
    int codEventoNfe = 0; // key of the new EVENTO_NFE row
    QString cStat;        // of the event (or of the batch when it was refused)
    QString nProt;
    QString arquivoRetorno; // the reply file, relative to the files folder
    PainelRetorno painel;
};

// The invoice's values for an event; throws std::runtime_error when there is no such invoice.
NotaEvento LerNotaEvento(IBTransaction &transacao, int codPedidos);

ResultadoEvento CartaCorrecao(IBTransaction &transacao, int codPedidos, const QString &correcao,
                              const QString &pastaArquivos);
ResultadoEvento Cancelamento(IBTransaction &transacao, int codPedidos, const QString &justificativa,
                             const QString &pastaArquivos);

// Most correction letters one invoice may receive.
inline constexpr int LimiteCartasCorrecao = 20;
