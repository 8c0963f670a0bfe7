#pragma once

#include "transmission/comum/NomesArquivos.h"
#include "transmission/comum/PassosComuns.h"

#include <QDateTime>
#include <QString>

#include <array>

// The correction-letter and cancellation events: the event document, its
// batch and its transmission, each reading one file and writing the next.
// Folders are file-system paths, with or without a trailing separator; of a
// file name only the part after its last "/" or "\" is used. Each routine
// leaves the name (without folder) of the file it wrote in `resultado`, or an
// empty text after its own message. Every name ends with the mark of the
// event's invoice, its access key and environment (comum/NomesArquivos.h).

// The invoice values an event carries, read from its PEDIDOS row.
struct NotaEvento {
    int codPedidos = 0;
    int codEmitente = 0;
    QString numeroNota;      // NUM_NF
    QString chaveNFe;        // CHAVE_NFE
    QString cnpjEmitente;    // CNPJ_EMITENTE as stored (punctuation is cleaned where it is written)
    int codUfEmitente = 0;   // COD_UF_EMITENTE
    int tpAmb = 0;           // TP_AMB
    QString numeroProtocolo; // num_Prot
    int nSeqEvento = 0;      // correction letters registered so far
    int status = 0;          // STATUS
    QString situacao;        // SITUACAO_NF
};

// The event Id: "ID" + event type + access key + sequence as two digits.
QString IdEvento(const QString &tipoEvento, const QString &chave, int sequencia);

// What every event document of an invoice carries: the invoice, the moment
// (dated with this machine's UTC offset of that moment), the event type, the
// layout version and the event's description.
struct EventoNota {
    NotaEvento nota;
    QDateTime momento;
    QString tipoEvento;
    QString versao;
    QString descricao;
};

// The text of a correction letter: the correction and the five pieces of the
// conditions of use, joined with one blank each.
struct TextoCartaCorrecao {
    QString correcao;
    std::array<QString, 5> condicoes;
};

// The correction letter with sequence `sequencia` (the invoice's nSeqEvento +
// 1), saved as "CCe_NF_<nota>_<ddmmyyyy>_<sequencia>.xml" in `pasta`. A
// failure to save shows the date and time and " - Erro ao Salvar Carta de
// Correção!".
void GerarXmlCartaCorrecao(const EventoNota &evento, int sequencia, const TextoCartaCorrecao &carta,
                           const QString &pasta, QString &resultado);

// The cancellation (always sequence 1) of the invoice with protocol
// `protocolo`, saved as "Cancelamento_NF_<nota>_<ddmmyyyy>_1.xml" in `pasta`.
// A failure to save shows the date and time and " - Erro ao Salvar Cancelamento!".
void GerarXmlCancelamento(const EventoNota &evento, const QString &protocolo, const QString &justificativa,
                          const QString &pasta, QString &resultado);

// The event batch: envEvento with `versao`, idLote (15 digits) and the signed
// event as it stands in its file (`pastaAssinada` + name part of
// `arquivoAssinado`), from "<evento" to "</evento>", byte for byte, with
// nothing between the tags (the authorities refuse edit characters there).
// Names "CCeLote_<lote>_NF_<nota>_<ddmmyyyy>" and
// "CancelamentoLote_<lote>_NF_<nota>_<ddmmyyyy>" + the mark of `identidade`
// (the invoice's key and environment) + ".xml" in `pastaLote`. A signed
// file that is missing or holds no event: "Erro na geração do lote da
// evento!". A batch folder that does not exist, or a batch that cannot be
// written, throws std::runtime_error.
struct LoteEvento {
    QString lote;
    QString versao;
    QString pastaAssinada;
    QString pastaLote;
    QString arquivoAssinado;
    QString numeroNota;
    IdentidadeDocumento identidade;
};
void GerarLoteCartaCorrecao(const LoteEvento &pedido, QString &resultado);
void GerarLoteCancelamento(const LoteEvento &pedido, QString &resultado);

// Sends the batch (`passo.arquivo`) to the event service. The reply goes to
// `passo.pastaSaida` + "CCe_NF_<nota>_<ddmmyyyy>_<sequencia>" + the mark of
// `identidade` + ".xml" (both event kinds; the sequence keeps two letters of
// one day apart). Messages: "Arquivo xml inexistente!" when the batch is
// missing, the boxes of the service codes -3, -2, -1.
void TransmitirEvento(const PassoServico &passo, const QString &numeroNota, int sequencia,
                      const IdentidadeDocumento &identidade, QString &resultado);
