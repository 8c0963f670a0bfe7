#pragma once

// The distribution file of an invoice: its signed NF-e and the tax
// authority's protocol inside one `nfeProc`, named after the access key.

#include <QString>

// What the export needs of the invoice row (paths relative to PastaArquivos,
// with the database's backslashes).
struct PedidoExportacao {
    QString XML;         // the NF-e, signed in place; its first six characters are the month folder
    QString XML_RETORNO; // the receipt-query reply holding the protocol
    QString CHAVE_NFE;   // 44 digits
};

// Writes `pastaArquivos`/<month>/"6. XML_Export"/<CHAVE_NFE>"-procNfe.xml": the
// start tag "<nfeProc versao=..." ([NFe] VersaoXML) in the NF-e namespace, the
// signed NF-e byte for byte from "<NFe" to its end tag, the `protNFe` of this
// access key byte for byte as the reply holds it, and "</nfeProc>". UTF-8
// without declaration; written atomically (an existing file is replaced
// whole, or kept when the write fails).
//
// Refused, with nothing written: a key that is not 44 digits, an NF-e file or
// reply that is missing or unreadable, an NF-e file without its `NFe`
// element, a reply without the protocol of this key. Returns false with the
// cause in `erro`; `arquivo` receives the path written. Shows no message.
[[nodiscard]] bool ExportarXmlProc(const PedidoExportacao &pedido, const QString &pastaArquivos, QString *arquivo,
                                   QString *erro);

// The file ExportarXmlProc writes for `pedido`; empty when the NF-e path
// stored in XML names no month folder.
QString ArquivoXmlProc(const PedidoExportacao &pedido, const QString &pastaArquivos);
