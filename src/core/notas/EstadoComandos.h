#pragma once

#include <QString>

// Which workflow commands apply to an invoice, from its list row alone. The
// list, the toolbar and the load all ask this one rule:
//  - a cancelled invoice (SITUACAO_NF "S", with or without a trailing blank)
//    and a voided one (STATUS 2) can never be edited or transmitted again;
//  - editing is for invoices still to transmit (0) or rejected (-1);
//  - "Transmitir" also for one in processing (4), to query its receipt again;
//  - an authorised invoice (STATUS 1, not cancelled) prints, mails, exports,
//    takes correction letters (fewer than 20) and can be cancelled;
//  - a cancelled one still prints, mails and exports;
//  - an editable invoice without a number can be deleted, one with a number voided.
struct EstadoComandos {
    bool editar = false;
    bool transmitir = false;
    bool imprimir = false;
    bool cartaCorrecao = false;
    bool cancelamento = false;
    bool deletar = false;
    bool enviarEmail = false;
    bool inutilizar = false;
    bool exportarXml = false;

    bool operator==(const EstadoComandos &) const = default;
};

// The most correction letters one invoice may receive.
inline constexpr int MaximoCartasCorrecao = 20;

bool notaCancelada(const QString &situacaoNf);

EstadoComandos estadoComandosNota(int status, const QString &situacaoNf, int nSeqEvento, const QString &numNf);
