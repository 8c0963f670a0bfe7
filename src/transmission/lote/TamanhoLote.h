#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The size of the authorisation message, which the authorities refuse above
// 500 KB (rejection 214) without looking at it.
//
// What counts is the body of the HTTP post to NFeAutorizacao4, byte for byte
// as it is sent: the XML declaration, the SOAP 1.2 Envelope and Body,
// nfeDadosMsg, the batch (enviNFe with versao, idLote of 15 digits, indSinc)
// with the signed NF-e inside (from "<NFe" to "</NFe>", its line breaks as
// CR LF), the closing tags and the final CR LF. The HTTP headers do not count.
// 500 KB is 500 × 1,024 bytes.
inline constexpr qsizetype LimiteMensagemAutorizacao = 500 * 1024;

// The limit applied: LimiteMensagemAutorizacao, or the environment's
// VO_LIMITE_MENSAGEM_AUTORIZACAO (bytes) when that is a positive number, for
// the benchmarks, which send larger documents to the local double.
qsizetype limiteMensagemAutorizacao();

// The batch file's content: enviNFe with `versao`, idLote `numeroLote` (15
// digits), indSinc 0, and `nfe` (the signed document from "<NFe" up to, not
// including, "</NFe>"; its line breaks become CR LF) closed by "</NFe></enviNFe>".
QByteArray montarLoteNFe(const QString &versao, qint64 numeroLote, const QByteArray &nfe);

// The bytes of the authorisation post whose batch carries an NF-e of
// `bytesNFe` bytes (from "<NFe" to "</NFe>" inclusive, as it stands in the
// batch), for the layout version `versao`.
qsizetype tamanhoMensagemAutorizacao(qsizetype bytesNFe, const QString &versao);

// What the batch takes of a serialised NF-e document (signed or not), and
// the part of it that its items (the det elements) take.
struct MedidaNFe {
    bool encontrada = false;  // the document holds "<NFe" and "</NFe>"
    qsizetype bytesNFe = 0;   // from "<NFe" to "</NFe>" inclusive, line breaks as CR LF
    qsizetype bytesItens = 0; // from the first "<det " to the last "</det>" inclusive
    int itens = 0;
};
// `assinatura`: the bytes a signature still to be made will add.
MedidaNFe medirNFe(const QByteArray &documento, qsizetype assinatura = 0);

// Why a message of `tamanho` bytes is refused, for the user: its size, the
// limit, and how many items fit in one NF-e, estimated from this one's bytes
// per item (`bytesItens` for `itens` items; the rest of the message stays).
// Empty when `tamanho` is within limiteMensagemAutorizacao().
QString recusaTamanhoMensagem(qsizetype tamanho, qsizetype bytesItens, int itens);
