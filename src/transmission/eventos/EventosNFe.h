#pragma once

#include "transmission/comum/NomesArquivos.h"

#include <QDateTime>
#include <QString>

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

// The correction letter with sequence `sequencia` (the invoice's nSeqEvento +
// 1), dated `momento` with this machine's UTC offset of that moment, saved as
// "CCe_NF_<nota>_<ddmmyyyy>_<sequencia>.xml" in `pasta`. The five condition
// pieces are joined with one blank each. A failure to save shows the date
// and time and " - Erro ao Salvar Carta de Correção!".
void GerarXmlCartaCorrecao(const NotaEvento &nota, int sequencia, const QDateTime &momento, const QString &tipoEvento,
                           const QString &versao, const QString &descricao, const QString &correcao,
                           const QString &condicao1, const QString &condicao2, const QString &condicao3,
                           const QString &condicao4, const QString &condicao5, const QString &pasta,
                           QString &resultado);

// The cancellation (always sequence 1) of the invoice with protocol
// `protocolo`, saved as "Cancelamento_NF_<nota>_<ddmmyyyy>_1.xml" in `pasta`.
// A failure to save shows the date and time and " - Erro ao Salvar Cancelamento!".
void GerarXmlCancelamento(const NotaEvento &nota, const QDateTime &momento, const QString &tipoEvento,
                          const QString &versao, const QString &descricao, const QString &protocolo,
                          const QString &justificativa, const QString &pasta, QString &resultado);

// The event batch: envEvento with `versao`, idLote (15 digits) and the signed
// event as it stands in its file (`pastaAssinada` + name part of
// `arquivoAssinado`), from "<evento" to "</evento>", byte for byte, with
// nothing between the tags (the authorities refuse edit characters there).
// Names "CCeLote_<lote>_NF_<nota>_<ddmmyyyy>.xml" and
// "CancelamentoLote_<lote>_NF_<nota>_<ddmmyyyy>.xml" in `pastaLote`. A signed
// file that is missing or holds no event: "Erro na geração do lote da
// evento!". A batch folder that does not exist, or a batch that cannot be
// written, throws std::runtime_error.
void GerarLoteCartaCorrecao(const QString &lote, const QString &versao, const QString &pastaAssinada,
                            const QString &pastaLote, const QString &arquivoAssinado, const QString &numeroNota,
                            QString &resultado);
void GerarLoteCancelamento(const QString &lote, const QString &versao, const QString &pastaAssinada,
                           const QString &pastaLote, const QString &arquivoAssinado, const QString &numeroNota,
                           QString &resultado);

// Sends the batch (`pastaEntrada` + name part of `arquivoLote`) to the event
// service. The reply goes to `pastaSaida` +
// "CCe_NF_<nota>_<ddmmyyyy>_<sequencia>.xml" (both event kinds; the sequence
// keeps two letters of one day apart). Messages: "Arquivo xml inexistente!"
// when the batch is missing, the boxes of the service codes -3, -2, -1.
void TransmitirEvento(const QString &arquivoLote, const QString &pastaEntrada, const QString &pastaSaida,
                      const QString &versao, const QString &numeroNota, int sequencia, int uf, int ambiente,
                      int modoTransmissao, bool detalhado, bool ignorarCertificadoInvalido, QString &resultado);
